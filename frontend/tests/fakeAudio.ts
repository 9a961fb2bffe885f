// A stand-in for the web view's audio facility that records every tone: its
// frequency, wave form, start and stop times and its volume automation.
import { vi } from "vitest";

type Automation = [kind: string, value: number, time: number];

class FakeParam {
  value = 0;
  automation: Automation[] = [];
  setValueAtTime(value: number, time: number) {
    this.automation.push(["set", value, time]);
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.automation.push(["linear", value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.automation.push(["exponential", value, time]);
  }
}

class FakeGain {
  gain = new FakeParam();
  output: unknown = null;
  connect(node: unknown) {
    this.output = node;
    return node;
  }
}

export class FakeTone {
  type = "";
  frequency = new FakeParam();
  volume: FakeGain | null = null;
  startedAt: number | null = null;
  stops: (number | "now")[] = [];
  connect(node: FakeGain) {
    this.volume = node;
    return node;
  }
  start(time: number) {
    this.startedAt = time;
  }
  stop(time?: number) {
    this.stops.push(time ?? "now");
  }
}

export const audio = {
  tones: [] as FakeTone[],
  contexts: 0,
  resumes: 0,
  failure: null as Error | null, // thrown by createOscillator when set
  currentTime: 0,
  reset() {
    this.tones = [];
    this.failure = null;
    this.currentTime = 0;
  },
};

class FakeAudioContext {
  destination = { name: "speakers" };
  constructor() {
    audio.contexts += 1;
  }
  get currentTime() {
    return audio.currentTime;
  }
  resume() {
    audio.resumes += 1;
    return Promise.reject(new Error("not allowed yet")); // ignored by the page
  }
  createOscillator() {
    if (audio.failure) throw audio.failure;
    const tone = new FakeTone();
    audio.tones.push(tone);
    return tone;
  }
  createGain() {
    return new FakeGain();
  }
}

export function installAudio() {
  vi.stubGlobal("AudioContext", FakeAudioContext);
}
