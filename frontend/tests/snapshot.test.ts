import { describe, expect, it } from "vitest";
import { mergeSnapshot } from "../src/snapshot";
import type { State, Target } from "../src/types";

const target = (n: number, status = "等待"): Target => ({
  id: `sg:T${n}:P`,
  area: { Title: "新加坡", Locale: "en_SG", ShortCode: "sg" },
  store: { StoreNumber: `T${n}`, CityStoreName: `店${n}`, Province: "", City: "", District: "" },
  product: { Title: "iPhone Test", Type: "iphone16", Code: "P", PurchasePath: "" },
  status,
  checkedAt: "",
  detail: "",
});

const state = (items: Target[], extra: Partial<State> = {}): State => ({
  items,
  running: true,
  phase: "正在查询",
  nextAt: 0,
  barkConfigured: false,
  logs: [{ time: "09:00:00", message: "开始监控" }],
  alert: null,
  ...extra,
});

// Each answer is a fresh copy, as the bridge gives it.
const answer = (s: State): State => structuredClone(s);

describe("mergeSnapshot", () => {
  const previous = state([target(1), target(2), target(3)]);

  it("keeps the snapshot itself when nothing changed", () => {
    expect(mergeSnapshot(previous, answer(previous))).toBe(previous);
  });

  it("keeps the objects of unchanged targets and takes the changed one", () => {
    const next = answer(state([target(1), target(2, "无货"), target(3)]));
    const merged = mergeSnapshot(previous, next);
    expect(merged).not.toBe(previous);
    expect(merged.items[0]).toBe(previous.items[0]);
    expect(merged.items[1]).toBe(next.items[1]);
    expect(merged.items[2]).toBe(previous.items[2]);
    expect(merged.logs).toBe(previous.logs);
  });

  it.each([
    { what: "a removed target", next: state([target(1), target(2)]) },
    { what: "the phase", next: state(previous.items, { phase: "等待下一轮" }) },
    { what: "the next round", next: state(previous.items, { nextAt: 1 }) },
    { what: "the running flag", next: state(previous.items, { running: false }) },
    { what: "Bark", next: state(previous.items, { barkConfigured: true }) },
    { what: "an alert", next: state(previous.items, { alert: target(2, "有货") }) },
    {
      what: "a log line",
      next: state(previous.items, {
        logs: [...previous.logs, { time: "09:00:30", message: "本轮发送 3 次请求，30 秒后重试" }],
      }),
    },
    {
      what: "a store record",
      next: state([{ ...target(1), store: { ...target(1).store, CityStoreName: "新名" } }]),
    },
  ])("takes the answer when $what changed", ({ next }) => {
    const merged = mergeSnapshot(previous, answer(next));
    expect(merged).not.toBe(previous);
    expect(merged).toEqual(next);
  });
});
