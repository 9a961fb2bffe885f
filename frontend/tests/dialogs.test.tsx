import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import type { State } from "../src/types";
import { installAudio } from "./fakeAudio";
import { desktopWith, emptyState, removeDesktop, type Method } from "./fakeDesktop";

// The bound object with a state the test changes.
function backend<M extends Record<string, Method>>(overrides: M = {} as M) {
  const box = { state: emptyState as State };
  const methods = desktopWith({
    GetSystemNotificationStatus: vi.fn(async () => false),
    GetState: vi.fn(async () => box.state),
    AlertShown: vi.fn(async () => null),
    ...overrides,
  });
  return { methods, box };
}

// The page with the reminder dialog opened from the monitor screen's
// alarm-clock button.
async function openReminder() {
  render(<App />);
  await settle();
  await click("到货提醒配置");
}

async function settle(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function click(name: string | RegExp) {
  fireEvent.click(screen.getByRole("button", { name }));
  await settle();
}

beforeAll(installAudio);
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  removeDesktop();
  vi.useRealTimers();
});

describe("reminder dialog", () => {
  it("focuses its cross, asks for the notification permission on opening and closing", async () => {
    const { methods } = backend({
      GetSystemNotificationStatus: vi
        .fn()
        .mockResolvedValueOnce(false) // at start-up
        .mockResolvedValueOnce(true)
        .mockRejectedValue("不可用"),
    });
    await openReminder();
    const dialog = screen.getByRole("dialog", { name: "到货提醒" });
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭提醒配置" }));
    expect(dialog.textContent).toContain(
      "Bark 手机推送未配置。系统通知已允许。请另行点击「开始监控」开始监控。",
    );
    await click("关闭提醒配置");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(methods.GetSystemNotificationStatus).toHaveBeenCalledTimes(3);
    await click("到货提醒配置");
    expect(screen.getByRole("dialog").textContent).toContain("系统通知未允许或暂不可用。");
  });

  it("asks for notifications and says what came back", async () => {
    const EnableSystemNotifications = vi.fn().mockResolvedValueOnce(false).mockResolvedValue(true);
    backend({ EnableSystemNotifications });
    await openReminder();
    await click("允许系统通知");
    expect(screen.getByRole("status").textContent).toBe("系统通知未获允许，可在系统设置中开启");
    await click("允许系统通知");
    expect(screen.getByRole("status").textContent).toBe("已允许系统通知");
    expect(screen.getByRole("dialog").textContent).toContain("系统通知已允许。");
  });

  it("saves the Bark address as typed, keeps a refused one, and turns Bark off", async () => {
    const { methods, box } = backend({
      SaveBark: vi.fn(async (address) => {
        if (String(address).trim() === "http://api.day.app/K") {
          throw "请输入 Bark 提供的 HTTPS 推送地址";
        }
        box.state = { ...box.state, barkConfigured: String(address).trim() !== "" };
        return null;
      }),
    });
    await openReminder();
    const field = screen.getByLabelText("Bark 推送地址") as HTMLInputElement;
    expect(field.type).toBe("password");
    expect(field.autocomplete).toBe("off");
    expect(field.placeholder).toBe("粘贴 Bark 的 HTTPS 推送地址");
    const save = screen.getByRole("button", { name: "保存" }) as HTMLButtonElement;
    expect(screen.queryByRole("button", { name: "停用" })).toBeNull();

    for (const blank of ["", "   "]) {
      fireEvent.change(field, { target: { value: blank } });
      expect(save.disabled).toBe(true);
    }

    fireEvent.change(field, { target: { value: "http://api.day.app/K" } });
    await click("保存");
    expect(screen.getByRole("alert").textContent).toBe("请输入 Bark 提供的 HTTPS 推送地址");
    expect(field.value).toBe("http://api.day.app/K");

    fireEvent.change(field, { target: { value: "  https://api.day.app/K  " } });
    fireEvent.submit(field); // Enter in the field saves too
    await settle();
    expect(methods.SaveBark).toHaveBeenLastCalledWith("  https://api.day.app/K  ");
    expect(screen.getByRole("status").textContent).toBe("推送地址已保存");
    expect(field.value).toBe("");
    expect(field.placeholder).toBe("输入新地址可替换现有配置");
    expect(screen.getByRole("dialog").textContent).toContain("Bark 手机推送 已配置");

    await click("停用");
    expect(methods.SaveBark).toHaveBeenLastCalledWith("");
    expect(field.placeholder).toBe("粘贴 Bark 的 HTTPS 推送地址");
    expect(screen.queryByRole("button", { name: "停用" })).toBeNull();
  });

  it("an alert raised while it is open lies above it; Escape closes the reminder, not the alert", async () => {
    const { box } = backend();
    await openReminder();
    const reminder = screen.getByRole("dialog", { name: "到货提醒" });
    box.state = {
      ...emptyState,
      alert: {
        id: "cn:R320:MYEV3CH/A",
        area: { Title: "中国大陆", Locale: "zh_CN", ShortCode: "cn" },
        store: {
          StoreNumber: "R320",
          CityStoreName: "北京-三里屯",
          Province: "",
          City: "",
          District: "",
        },
        product: { Title: "iPhone Duo", Type: "", Code: "MYEV3CH/A", PurchasePath: "" },
        status: "有货",
        checkedAt: "2026-03-14T09:30:05+08:00",
        detail: "",
      },
    };
    await settle(800);
    const alert = screen.getByRole("alertdialog", { name: "有货提醒" });
    const z = (element: HTMLElement) => Number(element.parentElement!.style.zIndex);
    expect(z(alert)).toBeGreaterThan(z(reminder));
    expect(alert.contains(document.activeElement)).toBe(true);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await settle();
    expect(screen.queryByRole("dialog", { name: "到货提醒" })).toBeNull();
    expect(alert.contains(document.activeElement)).toBe(true); // focus stays in the alert
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getByRole("alertdialog", { name: "有货提醒" })).toBeTruthy();
  });
});

describe("settings and migration dialog", () => {
  async function openSettings<M extends Record<string, Method>>(overrides: M = {} as M) {
    const page = backend(overrides);
    render(<App />);
    await settle();
    await click("配置与迁移");
    return page;
  }

  it("imports through the backend's file dialog in the window; Escape leaves it, the backdrop closes it", async () => {
    const { methods } = await openSettings({ ImportLegacy: vi.fn(async () => 2) });
    const dialog = screen.getByRole("dialog", { name: "配置与迁移" });
    expect(within(dialog).getByText("从 1.x 迁移")).toBeTruthy();
    await click("导入旧版配置");
    expect(methods.ImportLegacy).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("status").textContent).toBe("已导入 2 项监控");

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.getByRole("dialog", { name: "配置与迁移" })).toBeTruthy();
    fireEvent.mouseDown(dialog.parentElement!);
    fireEvent.click(dialog.parentElement!);
    expect(screen.queryByRole("dialog", { name: "配置与迁移" })).toBeNull();
  });

  it("is refused while monitoring runs", async () => {
    await openSettings({ GetState: vi.fn(async () => ({ ...emptyState, running: true })) });
    await settle();
    expect(
      (screen.getByRole("button", { name: "导入旧版配置" }) as HTMLButtonElement).disabled,
    ).toBe(true);
  });

  it("in browser mode hands the chosen file's text over; a cancelled chooser imports nothing", async () => {
    const ImportLegacyText = vi.fn(async (text) => (String(text).includes("R409") ? 1 : 0));
    const ImportLegacy = vi.fn(async () => 0);
    const page = backend({ ImportLegacyText, ImportLegacy });
    window.pickwell = { Desktop: window.pickwell!.Desktop, shell: "browser" };
    render(<App />);
    await settle();
    await click("配置与迁移");
    const chooser = screen.getByLabelText("旧版监控配置") as HTMLInputElement;
    expect(chooser.type).toBe("file");
    expect(chooser.accept).toBe(".json");
    const opened = vi.spyOn(chooser, "click");
    await click("导入旧版配置");
    expect(opened).toHaveBeenCalled();

    const legacy = '{"listen_items": {"a": {"Store": {"StoreNumber": "R409"}}}}';
    fireEvent.change(chooser, { target: { files: [new File([legacy], "user_settings.json")] } });
    await vi.waitFor(() => expect(ImportLegacyText).toHaveBeenCalledWith(legacy));
    await settle();
    expect(screen.getByRole("status").textContent).toBe("已导入 1 项监控");

    // A huge file is read only one byte past what the backend takes.
    const huge = new File([new Uint8Array((4 << 20) + 100).fill(32)], "big.json");
    fireEvent.change(chooser, { target: { files: [huge] } });
    await vi.waitFor(() => expect(ImportLegacyText).toHaveBeenCalledTimes(2));
    expect((ImportLegacyText.mock.calls[1][0] as string).length).toBe((4 << 20) + 1);

    ImportLegacyText.mockClear();
    fireEvent(chooser, new Event("cancel"));
    await settle();
    expect(screen.getByRole("status").textContent).toBe("已导入 0 项监控");
    expect(ImportLegacyText).not.toHaveBeenCalled();
    expect(page.methods.ImportLegacy).not.toHaveBeenCalled();
  });
});

describe("usage guide", () => {
  it("takes the focus to its cross, keeps it inside and gives it back", async () => {
    const { methods } = backend({ OpenUsageArticle: vi.fn(async () => null) });
    render(<App />);
    await settle();
    const opener = screen.getByRole("button", { name: "使用说明" });
    opener.focus();
    fireEvent.click(opener);
    const guide = screen.getByRole("dialog", { name: "使用说明" });
    const cross = within(guide).getByRole("button", { name: "关闭使用说明" });
    const article = within(guide).getByRole("button", { name: "查看阿岚公众号原文" });
    expect(document.activeElement).toBe(cross);
    fireEvent.keyDown(cross, { key: "Tab", shiftKey: true });
    expect(document.activeElement).toBe(article);
    fireEvent.keyDown(article, { key: "Tab" });
    expect(document.activeElement).toBe(cross);

    const steps = within(guide)
      .getAllByRole("listitem")
      .map((item) => item.firstChild!.textContent);
    expect(steps).toEqual([
      "先准备苹果购物袋",
      "添加你要关注的门店",
      "开始监控，留意更新时间",
      "触发风控时等待自动重试",
      "有货后，在购物袋里选择取货",
      "遇到空购物袋或库存变化",
    ]);
    fireEvent.click(article);
    await settle();
    expect(methods.OpenUsageArticle).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog", { name: "使用说明" })).toBeTruthy(); // actions never close

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "使用说明" })).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
