import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import { deferred, desktopWith, emptyState, removeDesktop } from "./fakeDesktop";

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  removeDesktop();
  vi.useRealTimers();
});

describe("page frame", () => {
  it("outside the application every call fails and the overlay goes away", async () => {
    render(<App />);
    expect(screen.getByText("正在更新产品和门店信息…")).toBeTruthy();
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Error: 请在桌面应用中运行");
    expect(screen.queryByText("正在更新产品和门店信息…")).toBeNull();
    expect(screen.getByRole("button", { name: "检查更新" })).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("阿岚蹲货 2026");
  });

  it("polls GetState every 800 ms and skips ticks while one is in flight", async () => {
    const answers: ReturnType<typeof deferred>[] = [];
    const GetState = vi.fn(() => {
      const answer = deferred();
      answers.push(answer);
      return answer.promise;
    });
    desktopWith({ GetState });
    render(<App />);
    expect(GetState).toHaveBeenCalledTimes(1); // at once

    await settle(800 * 3);
    expect(GetState).toHaveBeenCalledTimes(1); // ticks skipped, not queued

    await act(async () => answers[0].resolve(emptyState));
    await settle(799);
    expect(GetState).toHaveBeenCalledTimes(1);
    await settle(1);
    expect(GetState).toHaveBeenCalledTimes(2);

    await act(async () => answers[1].reject("读取失败"));
    expect(screen.getByRole("alert").textContent).toBe("读取失败");
    await settle(800);
    expect(GetState).toHaveBeenCalledTimes(3);
  });

  it("the title-bar control opens the downloads page directly", async () => {
    const methods = desktopWith();
    render(<App />);
    await settle();
    const control = screen.getByRole("button", { name: "v2.0.29 · 下载更新" });
    fireEvent.click(control);
    await settle();
    expect(methods.OpenDownloads).toHaveBeenCalledTimes(1);
    expect(methods.CheckForUpdates).toHaveBeenCalledTimes(1); // only the silent start-up check
    expect(document.querySelector(".toast")).toBeNull();
  });

  it("runAction shows the action's failure, or the failure of the state read after it", async () => {
    const OpenFeedback = vi.fn().mockRejectedValueOnce("打不开").mockResolvedValue(null);
    const GetState = vi
      .fn()
      .mockResolvedValueOnce(emptyState) // the first poll
      .mockRejectedValue("状态读取失败");
    desktopWith({ OpenFeedback, GetState });
    render(<App />);
    await settle();
    const feedback = screen.getByRole("button", { name: /问题反馈/ });

    fireEvent.click(feedback);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("打不开");
    expect(GetState).toHaveBeenCalledTimes(1); // a failed action reads no state

    fireEvent.click(feedback);
    expect((feedback as HTMLButtonElement).title).toBe("不能使用或需要更新？到微博联系 Norvane");
    await settle();
    expect(GetState).toHaveBeenCalledTimes(2);
    expect(screen.getByRole("alert").textContent).toBe("状态读取失败");
  });

  it("a message closes with its close button", async () => {
    desktopWith({ GetCatalog: vi.fn().mockRejectedValue("目录读取失败") });
    render(<App />);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("目录读取失败");
    fireEvent.click(screen.getByRole("button", { name: "关闭提示" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("page end", () => {
  it("stops the timers and drops answers that arrive after the page went away", async () => {
    const poll = deferred();
    const feedback = deferred();
    const GetState = vi.fn().mockResolvedValueOnce(emptyState).mockReturnValue(poll.promise);
    const methods = desktopWith({ GetState, OpenFeedback: vi.fn(() => feedback.promise) });
    const { unmount } = render(<App />);
    await settle(800); // the second poll is in flight
    fireEvent.click(screen.getByRole("button", { name: /问题反馈/ }));
    unmount();

    await act(async () => {
      poll.reject("读取失败");
      feedback.reject("打不开");
    });
    await settle(5000);
    expect(GetState).toHaveBeenCalledTimes(2);
    expect(methods.OpenFeedback).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0); // no message timer either
  });
});
