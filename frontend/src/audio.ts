// The page's one audio output, made on first use. Browsers keep audio
// suspended until a user gesture resumes it, so clicks that may later lead
// to a chime (Start/Pause) unlock it ahead of time.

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
