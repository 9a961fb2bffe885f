import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCatalog } from "../src/useCatalog";
import { catalogOf, deferred, installDesktop, removeDesktop } from "./fakeDesktop";

afterEach(removeDesktop);

function setup() {
  const showMessage = vi.fn();
  const hook = renderHook(() => useCatalog(showMessage));
  return { showMessage, hook };
}

describe("catalogue load", () => {
  it("refreshes an area from the web once, keeping the selection of the local load", async () => {
    const local = catalogOf(["iPhone Duo"], ["广东"]);
    const fresh = catalogOf(["iPhone Duo", "iPhone Air"], ["广东", "上海"]);
    const GetCatalog = vi.fn(async () => local);
    const RefreshCatalog = vi.fn(async () => fresh);
    installDesktop({ GetCatalog, RefreshCatalog });
    const { hook, showMessage } = setup();

    await act(() => hook.result.current.loadCatalog("cn"));
    expect(hook.result.current.catalog).toEqual(fresh);
    expect(hook.result.current.selection).toMatchObject({ model: "iPhone Duo", province: "广东" });
    expect(hook.result.current.catalogLoading).toBe(false);

    await act(() => hook.result.current.loadCatalog("cn"));
    expect(GetCatalog).toHaveBeenCalledTimes(2);
    expect(RefreshCatalog).toHaveBeenCalledTimes(1);
    expect(showMessage).not.toHaveBeenCalled();
  });

  it("selects the refreshed defaults when the local catalogue had no product", async () => {
    const GetCatalog = vi.fn(async () => catalogOf([], ["广东"]));
    const RefreshCatalog = vi.fn(async () => catalogOf(["iPhone Duo"], ["广东"]));
    installDesktop({ GetCatalog, RefreshCatalog });
    const { hook } = setup();

    await act(() => hook.result.current.loadCatalog("cn"));
    expect(hook.result.current.selection).toMatchObject({
      model: "iPhone Duo",
      code: "CODE0",
      province: "广东",
    });
  });

  it("fills an empty product in on the manual refresh and keeps the chosen stores", async () => {
    const GetCatalog = vi.fn(async () => catalogOf([], ["广东", "上海"]));
    const RefreshCatalog = vi
      .fn()
      .mockRejectedValueOnce("产品：no current products found for area cn")
      .mockResolvedValue(catalogOf(["iPhone Duo"], ["广东", "上海"]));
    installDesktop({ GetCatalog, RefreshCatalog });
    const { hook } = setup();

    await act(() => hook.result.current.loadCatalog("cn"));
    expect(hook.result.current.selection.code).toBe("");
    act(() =>
      hook.result.current.setSelection({ ...hook.result.current.selection, province: "上海" }),
    );
    await act(() => hook.result.current.refreshCatalog());
    expect(hook.result.current.selection).toMatchObject({ code: "CODE0", province: "上海" });
  });

  it("keeps the local catalogue when the refresh fails, and tries again next time", async () => {
    const first = catalogOf(["iPhone 17"]);
    const second = catalogOf(["iPhone 17", "iPhone Air"]);
    const GetCatalog = vi.fn().mockResolvedValueOnce(first).mockResolvedValue(second);
    const RefreshCatalog = vi.fn().mockRejectedValue("请先暂停监控");
    installDesktop({ GetCatalog, RefreshCatalog });
    const { hook, showMessage } = setup();

    await act(() => hook.result.current.loadCatalog("cn"));
    expect(hook.result.current.catalog).toEqual(second);
    expect(showMessage).toHaveBeenCalledWith("更新未全部完成，已保留本地目录：请先暂停监控", true);
    expect(hook.result.current.catalogLoading).toBe(false);

    await act(() => hook.result.current.loadCatalog("cn"));
    expect(RefreshCatalog).toHaveBeenCalledTimes(2);
  });

  it("drops the answers of a load that a newer load overtook", async () => {
    const cn = deferred<unknown>();
    const hk = deferred<unknown>();
    const GetCatalog = vi.fn((area: unknown) => (area === "cn" ? cn.promise : hk.promise));
    const RefreshCatalog = vi.fn(() => new Promise(() => {})); // never answers
    installDesktop({ GetCatalog, RefreshCatalog });
    const { hook, showMessage } = setup();

    let first!: Promise<void>;
    act(() => {
      first = hook.result.current.loadCatalog("cn");
    });
    act(() => {
      void hook.result.current.loadCatalog("hk");
    });
    const hkCatalog = catalogOf(["iPhone Air"]);
    await act(async () => hk.resolve(hkCatalog));
    await waitFor(() => expect(hook.result.current.catalog).toEqual(hkCatalog));

    await act(async () => {
      cn.reject("网络错误");
      await first;
    });
    expect(hook.result.current.catalog).toEqual(hkCatalog);
    expect(hook.result.current.area).toBe("hk");
    expect(hook.result.current.catalogRefreshing).toBe(true); // the hk refresh still runs
    expect(hook.result.current.catalogLoading).toBe(true);
    expect(showMessage).not.toHaveBeenCalled();
    expect(RefreshCatalog).toHaveBeenCalledTimes(1);
  });

  it("shows a failed local load and ends the overlay", async () => {
    installDesktop({ GetCatalog: vi.fn().mockRejectedValue("unsupported area code: xx") });
    const { hook, showMessage } = setup();
    await act(() => hook.result.current.loadCatalog("xx"));
    expect(showMessage).toHaveBeenCalledWith("unsupported area code: xx", true);
    expect(hook.result.current.catalogLoading).toBe(false);
  });
});

describe("manual catalogue refresh", () => {
  it("covers the window, installs the answer, says so, and keeps the selection", async () => {
    const local = catalogOf(["iPhone Duo"], ["广东"]);
    const fresh = catalogOf(["iPhone Air", "iPhone Duo"], ["广东", "上海"]);
    const answer = deferred<unknown>();
    const RefreshCatalog = vi.fn().mockResolvedValueOnce(local).mockReturnValueOnce(answer.promise);
    installDesktop({ GetCatalog: vi.fn(async () => local), RefreshCatalog });
    const { hook, showMessage } = setup();
    await act(() => hook.result.current.loadCatalog("cn"));
    const selection = hook.result.current.selection;

    let refresh!: Promise<void>;
    act(() => {
      refresh = hook.result.current.refreshCatalog();
    });
    expect(hook.result.current.catalogLoading).toBe(true);
    await act(async () => {
      answer.resolve(fresh);
      await refresh;
    });
    expect(hook.result.current.catalog).toEqual(fresh);
    expect(hook.result.current.selection).toBe(selection);
    expect(hook.result.current.catalogLoading).toBe(false);
    expect(showMessage).toHaveBeenCalledWith("产品和门店信息已增量更新");
  });

  it("puts the local catalogue back and fails with the refresh's error", async () => {
    const local = catalogOf(["iPhone Duo"]);
    const again = catalogOf(["iPhone Duo", "iPhone 17"]);
    const GetCatalog = vi.fn().mockResolvedValueOnce(local).mockResolvedValue(again);
    const RefreshCatalog = vi
      .fn()
      .mockResolvedValueOnce(local)
      .mockRejectedValue("请先暂停监控，再更新目录");
    installDesktop({ GetCatalog, RefreshCatalog });
    const { hook, showMessage } = setup();
    await act(() => hook.result.current.loadCatalog("cn"));

    await act(() =>
      expect(hook.result.current.refreshCatalog()).rejects.toBe("请先暂停监控，再更新目录"),
    );
    expect(hook.result.current.catalog).toEqual(again);
    expect(hook.result.current.catalogLoading).toBe(false);
    expect(showMessage).not.toHaveBeenCalled();
  });
});
