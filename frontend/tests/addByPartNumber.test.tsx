import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AddByPartNumber } from "../src/components/AddByPartNumber";
import type { Page } from "../src/page";
import { closedFlags, initialSnapshot } from "../src/page";
import { checkPartNumber } from "../src/partNumber";
import { emptySelection } from "../src/selection";
import { appInfo, catalogOf, installDesktop, removeDesktop } from "./fakeDesktop";

describe("checkPartNumber", () => {
  it.each([
    ["cn", "MT001CH/A", "MT001CH/A"],
    ["hk", "MT001ZA/A", "MT001ZA/A"],
    ["jp", "MT001J/A", "MT001J/A"],
    ["sg", "MT001ZP/A", "MT001ZP/A"],
    ["us", "MT001LL/A", "MT001LL/A"],
    ["us", "MT001LS/A", "MT001LS/A"],
    ["uk", "MT001B/A", "MT001B/A"],
    ["au", "MT001X/A", "MT001X/A"],
    ["cn", "  mt001ch/a ", "MT001CH/A"],
  ])("%s takes %s", (area, typed, code) => {
    expect(checkPartNumber(area, "某地", typed)).toEqual({ code });
  });

  const malformed = "型号代码格式不正确：应为 4 到 6 个字母或数字，后接中国大陆的后缀 CH/A";
  it.each([
    ["", "请输入型号代码"],
    ["  ", "请输入型号代码"],
    ["MT001", malformed],
    ["MT001CH", malformed],
    ["MT0 1CH/A", malformed],
    ["MT-01CH/A", malformed],
    ["MT1CH/A", malformed],
    ["MT00123CH/A", malformed],
    ["ＭＴ００１CH/A", malformed],
    ["MT001ZA/A", "型号代码 MT001ZA/A 不是中国大陆的型号：中国大陆的型号代码以 CH/A 结尾"],
  ])("cn refuses %j", (typed, error) => {
    expect(checkPartNumber("cn", "中国大陆", typed)).toEqual({ error });
  });
});

function pageWith(overrides: Partial<Page> = {}): Page {
  return {
    snapshot: initialSnapshot,
    catalog: catalogOf([]),
    area: "cn",
    selection: emptySelection,
    setSelection: () => {},
    catalogLoading: false,
    catalogRefreshing: false,
    busy: false,
    locked: false,
    open: closedFlags,
    setOpen: () => {},
    notifications: false,
    setNotifications: () => {},
    checkNotifications: () => {},
    message: null,
    barkEntry: "",
    setBarkEntry: () => {},
    appInfo,
    updateInfo: null,
    checking: false,
    now: 0,
    showMessage: vi.fn(),
    runAction: async (action) => action(),
    refreshState: async () => {},
    loadCatalog: async () => {},
    refreshCatalog: async () => {},
    checkForUpdates: async () => {},
    ...overrides,
  };
}

afterEach(() => {
  cleanup();
  removeDesktop();
});

describe("AddByPartNumber", () => {
  it("says there is nothing to pick and adds a typed code for the stores", async () => {
    const AddTargetsByPartNumber = vi.fn(async () => 2);
    installDesktop({ AddTargetsByPartNumber });
    const page = pageWith();
    render(<AddByPartNumber page={page} storeNumbers={["R320", "R683"]} />);

    expect(screen.getByText(/目录里暂时没有可选的产品/)).toBeTruthy();
    const add = screen.getByRole("button", { name: "添加" }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);

    const field = screen.getByRole("textbox", { name: "型号代码" }) as HTMLInputElement;
    fireEvent.change(field, { target: { value: "mt001za/a" } });
    expect(add.disabled).toBe(false);
    await act(async () => fireEvent.click(add));
    expect(AddTargetsByPartNumber).not.toHaveBeenCalled();
    expect(field.getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByText(/不是中国大陆的型号/).id).toBe(field.getAttribute("aria-describedby"));

    fireEvent.change(field, { target: { value: " mt001ch/a" } });
    expect(field.getAttribute("aria-invalid")).toBe("false");
    await act(async () => fireEvent.submit(field));
    expect(AddTargetsByPartNumber).toHaveBeenCalledWith("cn", ["R320", "R683"], "MT001CH/A");
    expect(page.showMessage).toHaveBeenCalledWith("已添加 2 项监控");
    expect(field.value).toBe("");
  });

  it("is disabled while locked and without stores", () => {
    const { rerender } = render(
      <AddByPartNumber page={pageWith({ locked: true })} storeNumbers={["R320"]} />,
    );
    expect((screen.getByRole("textbox", { name: "型号代码" }) as HTMLInputElement).disabled).toBe(
      true,
    );
    rerender(<AddByPartNumber page={pageWith()} storeNumbers={[]} />);
    fireEvent.change(screen.getByRole("textbox", { name: "型号代码" }), {
      target: { value: "MT001CH/A" },
    });
    expect((screen.getByRole("button", { name: "添加" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
