import { describe, expect, it } from "vitest";
import {
  areaOptions,
  capacityLabel,
  cities,
  colourLabel,
  colourOptions,
  models,
  selectCapacity,
  selectCity,
  selectModel,
  selectProvince,
  storeFilter,
  storesToAdd,
  uniqueSorted,
} from "../src/monitor/lists";
import { disabledControls, type ScreenFlags } from "../src/monitor/rules";
import {
  checkedTime,
  countTargets,
  countdownSeconds,
  phaseLine,
  statusView,
  warningText,
} from "../src/monitor/status";
import { emptySelection } from "../src/selection";
import type { Catalog, ProductInfo, Store, Target } from "../src/types";

const store = (StoreNumber: string, Province: string, City: string): Store => ({
  StoreNumber,
  CityStoreName: `${City}-${StoreNumber}`,
  Province,
  City,
  District: "",
});

const product = (Model: string, Capacity: string, Color: string, Code: string): ProductInfo => ({
  Model,
  Capacity,
  Color,
  Code,
  Type: "iphone16",
  PurchasePath: "",
});

const catalog: Catalog = {
  areas: [],
  stores: [
    store("R3", "上海", "上海"),
    store("R1", "广东", "深圳"),
    store("R2", "广东", "广州"),
    store("R4", "北京", "北京"),
    store("R5", "广东", "深圳"),
  ],
  products: [
    product("iPhone Duo", "512GB", "黑色", "D512B"),
    product("iPhone Duo", "256GB", "白色", "D256W"),
    product("iPhone Duo", "256GB", "黑色", "D256B"),
    product("iPhone Duo", "256GB", "白色", "D256W2"),
    product("Apple Watch SE 3", "40mm", "午夜色", "W40"),
  ],
};

describe("picker lists", () => {
  it("uniqueSorted drops blanks and repeats and sorts in zh-CN order", () => {
    expect(uniqueSorted(["上海", "", "北京", "广东", "北京", "重庆"])).toEqual([
      "北京",
      "重庆",
      "广东",
      "上海",
    ]);
    expect(uniqueSorted(["iPhone Duo", "Apple Watch SE 3", "iPhone 16"])).toEqual([
      "Apple Watch SE 3",
      "iPhone 16",
      "iPhone Duo",
    ]);
  });

  it("lists areas in catalogue order, or mainland China alone when there are none", () => {
    expect(areaOptions([])).toEqual([{ value: "cn", label: "中国大陆" }]);
    expect(
      areaOptions([
        { Title: "香港", Locale: "zh_HK", ShortCode: "hk" },
        { Title: "中国大陆", Locale: "zh_CN", ShortCode: "cn" },
      ]).map((o) => o.value),
    ).toEqual(["hk", "cn"]);
  });

  it("keeps every colour of a model and capacity, repeats included, in catalogue order", () => {
    expect(colourOptions(catalog.products, "iPhone Duo", "256GB")).toEqual([
      { value: "D256W", label: "白色" },
      { value: "D256B", label: "黑色" },
      { value: "D256W2", label: "白色" },
    ]);
    expect(models(catalog.products)).toEqual(["Apple Watch SE 3", "iPhone Duo"]);
  });

  it.each([
    { province: "", city: "", stores: ["R3", "R1", "R2", "R4", "R5"] },
    { province: "广东", city: "", stores: ["R1", "R2", "R5"] },
    { province: "广东", city: "深圳", stores: ["R1", "R5"] },
    { province: "北京", city: "深圳", stores: [] },
  ])("store filter for $province / $city", ({ province, city, stores }) => {
    expect(storeFilter(catalog.stores, province, city).map((s) => s.StoreNumber)).toEqual(stores);
  });

  it("lists the cities of the chosen province, or of every store", () => {
    expect(cities(catalog.stores, "广东")).toEqual(["广州", "深圳"]);
    expect(cities(catalog.stores, "")).toEqual(["北京", "广州", "上海", "深圳"]);
  });

  it.each([
    { model: "Apple Watch SE 3", capacity: "尺寸", colour: "款式" },
    { model: "iPhone Duo", capacity: "容量", colour: "颜色" },
    { model: "apple watch", capacity: "容量", colour: "颜色" },
  ])("labels the second row for $model", ({ model, capacity, colour }) => {
    expect([capacityLabel(model), colourLabel(model)]).toEqual([capacity, colour]);
  });
});

describe("picker changes", () => {
  const chosen = {
    ...emptySelection,
    province: "广东",
    city: "深圳",
    storeNumber: "R5",
    model: "iPhone Duo",
    capacity: "256GB",
    code: "D256B",
  };

  it("a model picks its first product; a capacity its first colour", () => {
    expect(selectModel(catalog, chosen, "Apple Watch SE 3")).toMatchObject({
      capacity: "40mm",
      code: "W40",
      storeNumber: "R5",
    });
    expect(selectModel(catalog, chosen, "gone")).toMatchObject({ capacity: "", code: "" });
    expect(selectCapacity(catalog, chosen, "512GB")).toMatchObject({ code: "D512B" });
    expect(selectCapacity(catalog, chosen, "1TB")).toMatchObject({ code: "" });
  });

  it("a province clears the city and the store; a city clears the store", () => {
    expect(selectProvince(chosen, "北京")).toMatchObject({ city: "", storeNumber: "" });
    expect(selectCity(chosen, "广州")).toMatchObject({ province: "广东", storeNumber: "" });
  });

  it("adds the chosen store, else every store of the filter in its order", () => {
    const filter = storeFilter(catalog.stores, "广东", "");
    expect(storesToAdd(chosen, filter)).toEqual(["R5"]);
    expect(storesToAdd({ ...chosen, storeNumber: "" }, filter)).toEqual(["R1", "R2", "R5"]);
  });
});

describe("statuses", () => {
  it.each([
    ["有货", "in", "🟢", "有货"],
    ["无货", "out", "⚪️", "暂无库存"],
    ["等待", "waiting", "⏳", "等待"],
    ["查询中", "querying", "🔎", "查询中"],
    ["触发风控，冷却中，稍后再尝试", "error", "🧊", "冷却中"],
    ["需官网验证", "error", "⚠️", "需官网验证"],
    ["toString", "error", "⚠️", "toString"],
  ])("%s reads as %s %s %s", (status, className, emoji, label) => {
    expect(statusView(status)).toEqual({ className, emoji, label });
  });

  const targets = (...statuses: string[]) =>
    statuses.map((status, i) => ({ id: `t${i}`, status }) as Target);

  it.each([
    { statuses: [], counts: { inStock: 0, abnormal: 0, restricted: false } },
    {
      statuses: ["有货", "无货", "有货", "需官网验证", "查询失败", "未返回库存", "别的失败"],
      counts: { inStock: 2, abnormal: 3, restricted: false },
    },
    {
      statuses: ["触发风控，冷却中，稍后再尝试", "等待", "查询中"],
      counts: { inStock: 0, abnormal: 1, restricted: true },
    },
  ])("counts $statuses", ({ statuses, counts }) => {
    expect(countTargets(targets(...statuses))).toEqual(counts);
  });

  it("words the warning band by the kind of trouble", () => {
    expect(warningText({ inStock: 0, abnormal: 2, restricted: true })).toBe(
      "触发风控的门店会单独冷却；其他门店继续监控，不会被一起暂停。",
    );
    expect(warningText({ inStock: 0, abnormal: 1, restricted: false })).toBe(
      "部分查询未获得有效库存，请查看该行原因。",
    );
  });

  it.each([
    { ahead: 200, seconds: 1 },
    { ahead: 27_300, seconds: 28 },
    { ahead: 30_000, seconds: 30 },
    { ahead: 0, seconds: 0 },
    { ahead: -5_000, seconds: 0 },
  ])("counts down $ahead ms as $seconds s", ({ ahead, seconds }) => {
    const now = 1_700_000_000_000;
    expect(countdownSeconds(now + ahead, now)).toBe(seconds);
  });

  it("shows the countdown behind the phase only while a round is scheduled", () => {
    const now = 1_700_000_000_000;
    expect(phaseLine("等待下一轮", now + 27_300, now)).toBe("等待下一轮 · 28 秒后重试");
    expect(phaseLine("等待下一轮", now - 1, now)).toBe("等待下一轮 · 0 秒后重试");
    expect(phaseLine("正在查询", 0, now)).toBe("正在查询");
  });

  it("shows the local 24-hour clock time of a check, or a dash", () => {
    const at = new Date(2026, 2, 14, 21, 5, 9); // local time
    const offset = -at.getTimezoneOffset();
    const sign = offset >= 0 ? "+" : "-";
    const hh = String(Math.floor(Math.abs(offset) / 60)).padStart(2, "0");
    const mm = String(Math.abs(offset) % 60).padStart(2, "0");
    expect(checkedTime(`2026-03-14T21:05:09${sign}${hh}:${mm}`)).toBe("21:05:09");
    expect(checkedTime("")).toBe("—");
    expect(checkedTime("not a time")).toBe("—");
  });
});

describe("disabled controls", () => {
  const idle: ScreenFlags = {
    locked: false,
    busy: false,
    running: false,
    catalogLoading: false,
    catalogRefreshing: false,
    targetCount: 2,
    code: "D256B",
    storeFilterSize: 3,
  };
  const none = {
    pickers: false,
    refresh: false,
    add: false,
    toggle: false,
    clear: false,
    remove: false,
  };

  it.each([
    { what: "idle", flags: {}, disabled: {} },
    {
      what: "running",
      flags: { locked: true, running: true },
      disabled: { pickers: true, refresh: true, add: true, clear: true, remove: true },
    },
    {
      what: "busy",
      flags: { locked: true, busy: true },
      disabled: {
        pickers: true,
        refresh: true,
        add: true,
        toggle: true,
        clear: true,
        remove: true,
      },
    },
    {
      what: "loading a catalogue",
      flags: { catalogLoading: true },
      disabled: { pickers: true, refresh: true, add: true },
    },
    {
      what: "refreshing from the web",
      flags: { catalogRefreshing: true },
      disabled: { refresh: true },
    },
    { what: "no product", flags: { code: "" }, disabled: { add: true } },
    { what: "no store in the filter", flags: { storeFilterSize: 0 }, disabled: { add: true } },
    { what: "no targets", flags: { targetCount: 0 }, disabled: { toggle: true, clear: true } },
    {
      what: "running with no targets",
      flags: { locked: true, running: true, targetCount: 0 },
      disabled: { pickers: true, refresh: true, add: true, clear: true, remove: true },
    },
  ])("$what", ({ flags, disabled }) => {
    expect(disabledControls({ ...idle, ...flags })).toEqual({ ...none, ...disabled });
  });
});
