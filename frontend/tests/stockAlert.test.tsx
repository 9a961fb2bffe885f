import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import { alertKey } from "../src/stockAlert";
import type { State, Target } from "../src/types";
import { audio, installAudio } from "./fakeAudio";
import { desktopWith, emptyState, removeDesktop } from "./fakeDesktop";

const found: Target = {
  id: "cn:R320:MYEV3CH/A",
  area: { Title: "中国大陆", Locale: "zh_CN", ShortCode: "cn" },
  store: {
    StoreNumber: "R320",
    CityStoreName: "北京-三里屯",
    Province: "北京",
    City: "北京",
    District: "",
  },
  product: {
    Title: "iPhone Duo 256GB 夜空色",
    Type: "iphoneduo",
    Code: "MYEV3CH/A",
    PurchasePath: "",
  },
  status: "有货",
  checkedAt: "2026-03-14T09:30:05+08:00",
  detail: "",
};

const alerted = (checkedAt: string): State => ({
  ...emptyState,
  phase: "发现有货，已暂停",
  alert: { ...found, checkedAt },
});

// The page with a backend whose state the test sets.
function start(overrides: Record<string, (...args: unknown[]) => Promise<unknown>> = {}) {
  let state: State = emptyState;
  const methods = desktopWith({
    GetState: vi.fn(async () => state),
    AlertShown: vi.fn(async () => null),
    OpenBag: vi.fn(async () => null),
    DismissAlert: vi.fn(async () => {
      state = emptyState;
      return null;
    }),
    ...overrides,
  });
  render(<App />);
  return {
    methods,
    setState(next: State) {
      state = next;
    },
  };
}

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const frequencies = () => audio.tones.map((tone) => tone.frequency.value);

beforeAll(installAudio);
beforeEach(() => {
  vi.useFakeTimers();
  audio.reset();
});
afterEach(() => {
  cleanup();
  removeDesktop();
  vi.useRealTimers();
});

it("alertKey is the id joined with checkedAt, or empty without an alert", () => {
  expect(alertKey(found)).toBe("cn:R320:MYEV3CH/A2026-03-14T09:30:05+08:00");
  expect(alertKey(null)).toBe("");
  expect(alertKey(undefined)).toBe("");
});

describe("stock alert", () => {
  it("rings three 880 Hz beeps with the given envelope, at once and every 5 s", async () => {
    const page = start();
    await settle();
    audio.currentTime = 12.5;
    page.setState(alerted(found.checkedAt));
    await settle(800);
    expect(screen.getByRole("alertdialog", { name: "有货提醒" })).toBeTruthy();
    expect(audio.tones).toHaveLength(3);
    audio.tones.forEach((tone, i) => {
      const at = 12.5 + [0, 0.22, 0.44][i];
      expect(tone.type).toBe("sine");
      expect(tone.frequency.value).toBe(880);
      expect(tone.startedAt).toBeCloseTo(at);
      expect(tone.stops[0]).toBeCloseTo(at + 0.2);
      expect(tone.volume!.output).toEqual({ name: "speakers" });
      const [set, rise, fall] = tone.volume!.gain.automation;
      expect(set).toEqual(["set", 0, at]);
      expect(rise[0]).toBe("linear");
      expect(rise[1]).toBe(0.1);
      expect(rise[2]).toBeCloseTo(at + 0.02);
      expect(fall[0]).toBe("exponential");
      expect(fall[1]).toBe(0.001);
      expect(fall[2]).toBeCloseTo(at + 0.18);
    });

    await settle(4999);
    expect(audio.tones).toHaveLength(3);
    await settle(1);
    expect(frequencies()).toEqual(Array(6).fill(880));
    await settle(5000);
    expect(audio.tones).toHaveLength(9);
    expect(page.methods.AlertShown).toHaveBeenCalledTimes(1); // once per key, not per chime
    expect(page.methods.AlertShown).toHaveBeenCalledWith(found.id);
  });

  it("ignores Escape and the backdrop; dismissing stops the chime; a new find rings again", async () => {
    const page = start();
    page.setState(alerted(found.checkedAt));
    await settle(800);
    const dialog = screen.getByRole("alertdialog", { name: "有货提醒" });
    expect(dialog.textContent).toContain("北京-三里屯");
    expect(dialog.textContent).toContain("iPhone Duo 256GB 夜空色");
    expect(screen.queryByRole("button", { name: /关闭/ })?.textContent).toBe("关闭提醒并停止响铃");

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.mouseDown(dialog.parentElement!);
    fireEvent.click(dialog.parentElement!);
    await settle(800);
    expect(screen.getByRole("alertdialog")).toBeTruthy();

    // The bag leaves the alert and its chime in place.
    fireEvent.click(screen.getByRole("button", { name: "前往购物袋" }));
    await settle();
    expect(page.methods.OpenBag).toHaveBeenCalledWith(found.id);
    expect(screen.getByRole("alertdialog")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "关闭提醒并停止响铃" }));
    await settle();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    // What was still sounding is stopped, and no chime follows.
    expect(audio.tones.slice(-3).every((tone) => tone.stops.includes("now"))).toBe(true);
    const rung = audio.tones.length;
    await settle(15000);
    expect(audio.tones).toHaveLength(rung);

    // The same target found again later is a new occurrence.
    page.setState(alerted("2026-03-14T09:41:00+08:00"));
    await settle(800);
    expect(audio.tones).toHaveLength(rung + 3);
    expect(page.methods.AlertShown).toHaveBeenCalledTimes(2);
  });

  it("a new key replaces the old key's repetition instead of adding to it", async () => {
    const page = start();
    page.setState(alerted(found.checkedAt));
    await settle(800);
    await settle(2000);
    page.setState(alerted("2026-03-14T09:41:00+08:00"));
    await settle(800); // the new key rings at once
    expect(audio.tones).toHaveLength(6);
    await settle(4200); // the old key's next chime would have come here
    expect(audio.tones).toHaveLength(6);
    await settle(800);
    expect(audio.tones).toHaveLength(9);
    expect(page.methods.AlertShown).toHaveBeenCalledTimes(2);
  });

  it("a sound that cannot be made and a failed AlertShown are shown; the alert stays", async () => {
    audio.failure = new DOMException("no output device", "NotSupportedError");
    const page = start({ AlertShown: vi.fn(async () => Promise.reject("上报失败")) });
    page.setState(alerted(found.checkedAt));
    await settle(800);
    expect(screen.getByRole("alert").textContent).toBe("上报失败");
    await settle(5000);
    expect(screen.getByRole("alert").textContent).toBe(
      "提示音不可用：NotSupportedError: no output device",
    );
    expect(screen.getByRole("alertdialog", { name: "有货提醒" })).toBeTruthy();
  });
});
