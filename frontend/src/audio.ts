// The page's one audio output, made on first use, and the chime of the
// stock alert. Browsers keep audio suspended until a user gesture resumes
// it, so clicks that may later lead to a chime (Start/Pause) unlock it ahead
// of time.

import { errorText } from "./bridge";

type AudioContextClass = typeof AudioContext;

let output: AudioContext | null = null;

function audioContextClass(): AudioContextClass | undefined {
  const scope = window as unknown as {
    AudioContext?: AudioContextClass;
    webkitAudioContext?: AudioContextClass;
  };
  return scope.AudioContext ?? scope.webkitAudioContext;
}

// Creates the audio output when there is none yet, then asks it to resume;
// a refused resume is ignored (the next gesture tries again). Answers the
// output, or null where the web view has no audio at all.
export function unlockAudio(): AudioContext | null {
  if (!output) {
    const AudioOutput = audioContextClass();
    if (!AudioOutput) return null;
    try {
      output = new AudioOutput();
    } catch {
      return null;
    }
  }
  if (output.state === "suspended") output.resume().catch(() => undefined);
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
    if (!audio) throw new Error("此浏览器没有 Web Audio");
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
