// The statistics panel: loading rules, filters and the answer view, with the
// computer's own clock a day ahead of Beijing.
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { StatsPanel } from "../src/statistics/StatsPanel";
import { autoRefreshMs } from "../src/statistics/useStatistics";
import { deferred, installDesktop, removeDesktop, type Deferred } from "./fakeDesktop";

// This computer's own zone is UTC+14.
vi.stubEnv("TZ", "Pacific/Kiritimati");

// 20:00 on 1 March in Beijing, already 02:00 on 2 March on this computer.
const now = new Date("2026-03-01T12:00:00Z");

const hourly = (values: Record<number, number>) =>
  Array.from({ length: 24 }, (_, h) => values[h] ?? 0);

const answer = {
  total: 9,
  city_count: 2,
  hourly: hourly({ 10: 4, 14: 4, 21: 1 }),
  hourly_products: hourly({}).map((_, h) =>
    h === 14 ? [{ model: "iPhone 17 Pro", color: "深蓝色", capacity: "256GB", count: 4 }] : [],
  ),
  products: [{ model: "iPhone 17 Pro", color: "深蓝色", capacity: "256GB", count: 9 }],
  cities: [
    {
      area: "cn",
      city: "上海",
      stores: 2,
      count: 6,
      last_at: "2026-03-01T06:05:00Z",
      products: [
        {
          model: "iPhone 17 Pro",
          color: "深蓝色",
          capacity: "256GB",
          count: 6,
          stores: ["南京东路", "环球港"],
          last_at: "2026-03-01T06:05:00Z",
        },
      ],
    },
    { area: "xx", city: "某城", stores: 1, count: 3, last_at: "2026-03-01T02:00:00Z" },
  ],
  latest_at: "2026-03-01T06:05:00Z",
  options: { model: ["iPhone 17 Pro"], area: ["cn", "hk"], color: [], capacity: [] },
};

// The panel is a large tree; a loaded machine needs more than the default 5 s.
vi.setConfig({ testTimeout: 60_000 });

let calls: { filters: Record<string, string>; answer: Deferred<unknown> }[];

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(now);
  calls = [];
  installDesktop({
    GetStockStatistics: (filters) => {
      const pending = deferred();
      calls.push({ filters: filters as Record<string, string>, answer: pending });
      return pending.promise;
    },
  });
});
afterEach(() => {
  cleanup();
  removeDesktop();
  vi.useRealTimers();
});

async function settle() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

async function answerLast(value: unknown = answer) {
  calls[calls.length - 1].answer.resolve(value);
  await settle();
}

async function openPanel() {
  const onClose = vi.fn();
  render(<StatsPanel onClose={onClose} />);
  await settle();
  return onClose;
}

const lastFilters = () => calls[calls.length - 1].filters;

it("opens on today in Beijing with every key sent, even when the computer is a day ahead", async () => {
  expect(new Date().getDate()).toBe(2); // the premise: this computer already says 2 March
  await openPanel();
  expect(calls).toHaveLength(1);
  expect(lastFilters()).toEqual({
    date: "2026-03-01",
    area: "",
    model: "",
    capacity: "",
    color: "",
    city: "",
    recent: "",
  });
  const date = screen.getByLabelText<HTMLInputElement>("统计日期");
  expect(date.max).toBe("2026-03-01");
  expect(screen.getByRole("status").textContent).toBe("正在载入统计…");
  expect(screen.getByRole("button", { name: "刷新" })).toHaveProperty("disabled", true);
  expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭库存统计" }));

  await answerLast();
  // Times read in Beijing: 06:05Z is 14:05 there (not 20:05 as here).
  expect(screen.getByText(/每 5 分钟自动刷新 · 最近数据：/).textContent).toBe(
    "每 5 分钟自动刷新 · 最近数据：2026/03/01 14:05",
  );

  // Emptying the date keeps it; a new day asks again.
  fireEvent.change(date, { target: { value: "" } });
  expect(calls).toHaveLength(1);
  fireEvent.change(date, { target: { value: "2026-02-27" } });
  expect(lastFilters().date).toBe("2026-02-27");
});

it("shows only the newest request's answer; stale answers and failures clear nothing", async () => {
  await openPanel();
  const model = screen.getByLabelText("统计型号");
  fireEvent.change(model, { target: { value: "" } }); // unchanged: no request
  expect(calls).toHaveLength(1);
  fireEvent.click(screen.getByRole("button", { name: "最近 1 小时" }));
  fireEvent.click(screen.getByRole("button", { name: "当日累计" }));
  expect(calls.map((c) => c.filters.recent)).toEqual(["", "1", ""]);

  calls[2].answer.resolve({ ...answer, total: 3 });
  await settle();
  calls[0].answer.resolve({ ...answer, total: 100 });
  calls[1].answer.reject("统计服务返回 HTTP 500");
  await settle();
  expect(screen.queryByRole("alert")).toBeNull();
  expect(screen.getByText("3")).toBeTruthy();
  expect(screen.queryByText("100")).toBeNull();
});

it("a city click sets only the city; any other filter clears it", async () => {
  await openPanel();
  await answerLast();
  fireEvent.change(screen.getByLabelText("统计地区"), { target: { value: "cn" } });
  await answerLast();
  // Found by their text: role queries over the whole panel are slow.
  const cityRow = () => screen.getByText("上海").closest("button")!;
  const chip = () => screen.queryByText("上海 ×");

  const changes: [string, () => void][] = [
    [
      "model",
      () =>
        fireEvent.change(screen.getByLabelText("统计型号"), { target: { value: "iPhone 17 Pro" } }),
    ],
    ["period", () => fireEvent.click(screen.getByRole("button", { name: "最近 1 小时" }))],
    [
      "date",
      () =>
        fireEvent.change(screen.getByLabelText("统计日期"), { target: { value: "2026-02-28" } }),
    ],
    ["chip", () => fireEvent.click(chip()!)],
  ];
  for (const [name, change] of changes) {
    fireEvent.click(cityRow());
    expect(lastFilters(), name).toMatchObject({ area: "cn", city: "上海" });
    await answerLast();
    expect(chip(), name).toBeTruthy();
    change();
    expect(lastFilters().city, name).toBe("");
    await answerLast();
    expect(chip(), name).toBeNull();
  }
  expect(lastFilters()).toMatchObject({
    area: "cn",
    model: "iPhone 17 Pro",
    recent: "1",
    date: "2026-02-28",
  });
});

it("the answer view: busiest hour, chart, previews, cards and ranking", async () => {
  await openPanel();
  await answerLast();
  // 10 and 14 share the largest value: the earlier hour is named.
  expect(screen.getByText("10 点记录最多")).toBeTruthy();

  const chart = screen.getByRole("group", { name: "每小时检测记录数量" });
  const columns = within(chart).getAllByRole("button");
  expect(columns).toHaveLength(24);
  const bar = (h: number) => columns[h].querySelector<HTMLElement>("[style]")!.style.height;
  expect([bar(10), bar(14), bar(21), bar(0)]).toEqual(["88px", "88px", "22px", "1px"]);
  expect(columns.map((c) => c.textContent).join(",")).toBe(
    "0时,,,,4时,,,,8时,,,,12时,,,,16时,,,,20时,,,",
  );

  const preview = (h: number) => {
    fireEvent.focus(columns[h]);
    const tip = screen.getByRole("tooltip");
    expect(columns[h].getAttribute("aria-describedby")).toBe(tip.id);
    return tip;
  };
  const placement = (tip: HTMLElement) =>
    [tip.style.left, tip.style.right, tip.style.transform].join("|");
  expect(placement(preview(0))).toBe("0px||");
  expect(placement(preview(3))).toBe("0px||");
  expect(placement(preview(4))).toBe("50%||translateX(-50%)");
  expect(placement(preview(19))).toBe("50%||translateX(-50%)");
  expect(placement(preview(20))).toBe("|0px|");
  expect(preview(14).textContent).toBe("14:00–15:00 · 4 条iPhone 17 Pro 深蓝色 · 256GB · 4 条");
  expect(preview(23).textContent).toBe("23:00–24:00 · 0 条该小时暂无有货检测记录");
  expect(columns[9].getAttribute("aria-label")).toBe("9 点至 10 点：0 条，查看预览");
  fireEvent.blur(columns[23]);
  expect(screen.queryByRole("tooltip")).toBeNull();

  expect(screen.getByText("检测到的机型")).toBeTruthy();
  const first = screen.getByRole("button", { name: /^01\s*上海/ });
  expect(first.textContent).toContain("中国大陆 · 2 家门店有记录");
  expect(first.textContent).toContain("6 条 · 南京东路、环球港 · 最近 14:05");
  const second = screen.getByRole("button", { name: /^02\s*某城/ });
  expect(second.textContent).toContain("xx · 1 家门店有记录");
  expect(second.textContent).toContain("最近 10:00");
  const width = (row: HTMLElement) => row.querySelector<HTMLElement>("[style]")!.style.width;
  expect([width(first), width(second)]).toEqual(["100%", "50%"]);

  // Area options show their names, other pickers the texts as given.
  const areas = within(screen.getByLabelText("统计地区")).getAllByRole("option");
  expect(areas.map((o) => o.textContent)).toEqual(["全部地区", "中国大陆", "香港"]);
});

it("an empty range: flat 1 px bars, no busiest hour, the empty ranking line", async () => {
  await openPanel();
  await answerLast({ total: 0, city_count: 0, hourly: hourly({}), cities: [] });
  expect(screen.getByText("所选范围暂无记录")).toBeTruthy();
  const columns = within(screen.getByRole("group", { name: "每小时检测记录数量" })).getAllByRole(
    "button",
  );
  expect(
    new Set(columns.map((c) => c.querySelector<HTMLElement>("[style]")!.style.height)),
  ).toEqual(new Set(["1px"]));
  fireEvent.mouseEnter(columns[7]);
  expect(screen.getByRole("tooltip").textContent).toBe("07:00–08:00 · 0 条该小时暂无有货检测记录");
  expect(screen.queryByText("检测到的机型")).toBeNull();
  expect(screen.getByText("暂无记录，可切换日期或筛选条件查看。")).toBeTruthy();
  expect(screen.getByText(/最近数据：/).textContent).toBe("每 5 分钟自动刷新 · 最近数据：暂无");
});

it("a failure replaces the answer; refresh and the 5-minute timer ask again", async () => {
  await openPanel();
  await answerLast();
  fireEvent.click(screen.getByRole("button", { name: "刷新" }));
  expect(calls).toHaveLength(2);
  calls[1].answer.reject("统计暂时无法连接，请稍后刷新");
  await settle();
  expect(screen.getByRole("alert").textContent).toBe("统计暂时无法连接，请稍后刷新");
  expect(screen.queryByRole("group", { name: "每小时检测记录数量" })).toBeNull();
  expect(within(screen.getByLabelText("统计型号")).getAllByRole("option")).toHaveLength(1);

  // The timer runs from opening, whatever the manual refresh did.
  await act(async () => {
    await vi.advanceTimersByTimeAsync(autoRefreshMs - 1);
  });
  expect(calls).toHaveLength(2);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1);
  });
  expect(calls).toHaveLength(3);
  expect(screen.getByRole("status").textContent).toBe("正在载入统计…");
  await answerLast({ hourly: "none", cities: [] });
  expect(screen.getByRole("alert").textContent).toBe("统计数据格式无效");
});
