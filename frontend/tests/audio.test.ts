import { afterEach, expect, it, vi } from "vitest";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.resetModules();
});

it("makes the audio output once and asks it to resume on every unlock", async () => {
  const resume = vi.fn(async () => undefined);
  const made = vi.fn();
  class FakeAudioContext {
    state = "suspended";
    resume = resume;
    constructor() {
      made();
    }
  }
  vi.stubGlobal("AudioContext", FakeAudioContext);
  const { unlockAudio } = await import("../src/audio");

  const first = unlockAudio();
  expect(unlockAudio()).toBe(first);
  expect(made).toHaveBeenCalledTimes(1);
  expect(resume).toHaveBeenCalledTimes(2);
});

it("ignores a refused resume and a web view without audio", async () => {
  class RefusingAudioContext {
    state = "suspended";
    resume = () => Promise.reject(new Error("not allowed"));
  }
  vi.stubGlobal("AudioContext", RefusingAudioContext);
  const { unlockAudio } = await import("../src/audio");
  expect(unlockAudio()).not.toBeNull();

  vi.resetModules();
  vi.stubGlobal("AudioContext", undefined);
  const again = await import("../src/audio");
  expect(again.unlockAudio()).toBeNull();
});
