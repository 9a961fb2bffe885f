import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useMessage } from "../src/message";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("a new message replaces the old one and lives its own 6 seconds", () => {
  const { result } = renderHook(() => useMessage());
  act(() => result.current.showMessage("第一条"));
  expect(result.current.message).toMatchObject({ text: "第一条", error: false });

  act(() => vi.advanceTimersByTime(5000));
  act(() => result.current.showMessage("第一条", true)); // same text: still a new message
  const second = result.current.message!;
  expect(second).toMatchObject({ text: "第一条", error: true });

  act(() => vi.advanceTimersByTime(5999)); // past the first message's end
  expect(result.current.message).toBe(second);
  act(() => vi.advanceTimersByTime(1));
  expect(result.current.message).toBeNull();
});

it("closing removes the message at once", () => {
  const { result } = renderHook(() => useMessage());
  act(() => result.current.showMessage("提示"));
  act(() => result.current.closeMessage());
  expect(result.current.message).toBeNull();
});
