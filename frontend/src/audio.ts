// The page's sound: one audio output, made on first use, and the chime of
// the stock alert.
import { errorText } from "./bridge";

let output: AudioContext | null = null;

// Makes the page's audio output when there is none and asks it to resume. A
// web view may keep a new output suspended until the user has clicked, so
// this also runs on clicks that come before any alert (Start/Pause).
export function unlockAudio(): AudioContext {
  if (!output) {
    if (typeof AudioContext !== "function") throw new Error("此浏览器没有 Web Audio");
    output = new AudioContext();
  }
  output.resume().catch(() => undefined);
  return output;
}

export const chimeFrequencyHz = 880;
export const beepOffsetsS = [0, 0.22, 0.44];
export const beepPeakGain = 0.1;
export const beepRiseS = 0.02; // linear rise from 0 to the peak
export const beepFallEndS = 0.18; // exponential fall to 0.001
export const beepFloorGain = 0.001;
export const beepLengthS = 0.2;

// Stops what is still sounding of one chime.
export type StopChime = () => void;

// Plays one chime of three short sine beeps at 880 Hz. A failure shows
// "提示音不可用：{error}" and plays nothing.
export function playChime(showMessage: (text: string, error?: boolean) => void): StopChime {
  try {
    const audio = unlockAudio();
    const now = audio.currentTime;
    const tones: OscillatorNode[] = [];
    for (const offset of beepOffsetsS) {
      const start = now + offset;
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.type = "sine";
      tone.frequency.value = chimeFrequencyHz;
      volume.gain.setValueAtTime(0, start);
      volume.gain.linearRampToValueAtTime(beepPeakGain, start + beepRiseS);
      volume.gain.exponentialRampToValueAtTime(beepFloorGain, start + beepFallEndS);
      tone.connect(volume);
      volume.connect(audio.destination);
      tone.start(start);
      tone.stop(start + beepLengthS);
      tones.push(tone);
    }
    return () => {
      for (const tone of tones) {
        try {
          tone.stop();
        } catch {
          // already stopped
        }
      }
    };
  } catch (error) {
    showMessage(`提示音不可用：${errorText(error)}`, true);
    return () => undefined;
  }
}
