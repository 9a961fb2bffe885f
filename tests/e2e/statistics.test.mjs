// The statistics panel in real Chromium against pickwell --serve and an
// HTTPS fake of the statistics service: what the panel shows of a fixed
// answer, the exact queries its filters send, a failure and Escape.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { startFakeServer, testAuthority } from "./fakes.mjs";
import {
  artifacts,
  catalogLoaded,
  eventually,
  launchChromium,
  startServe,
} from "./pickwell.mjs";
import { statisticsAnswer } from "./statistics_fixture.mjs";

const statsPath = "/iphone-stock/api/stats";
let failure = null; // the fake's answer instead of the statistics, when set
let stats;
let served;
let browser;

before(async () => {
  stats = await startFakeServer({
    routes: {
      [statsPath]: () =>
        failure ?? {
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify(statisticsAnswer),
        },
    },
  });
  served = await startServe({
    endpoints: { statistics: stats.base, caFile: testAuthority().caFile },
  });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  if (served) assert.equal(await served.stop(), 0);
  await stats?.close();
});

// Today in Beijing, as the panel computes it.
function beijingToday() {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: "Asia/Shanghai",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
  }).formatToParts(new Date());
  const part = (type) => parts.find((p) => p.type === type).value;
  return `${part("year")}-${part("month")}-${part("day")}`;
}

// The query texts (from "?") of the statistics requests, in order.
const queries = () =>
  stats.requests
    .filter((r) => r.path === statsPath)
    .map((r) => r.target.slice(statsPath.length));

test("the statistics panel: answer, filters as queries, a failure, Escape", async (t) => {
  const page = await browser.newPage({
    viewport: { width: 1180, height: 820 },
  });
  await page.goto(served.url);
  await catalogLoaded(page);

  const opener = page.getByRole("button", { name: "库存统计" });
  await opener.click();
  const panel = page.getByRole("dialog", { name: "库存统计" });
  await panel.getByText("条有货检测记录").waitFor();
  const loaded = () =>
    panel.getByText("正在载入统计…").waitFor({ state: "detached" });
  assert.equal(
    await page.evaluate(() =>
      document.activeElement.getAttribute("aria-label"),
    ),
    "关闭库存统计",
  );
  const today = beijingToday();
  assert.deepEqual(queries(), [`?date=${today}`]);

  // The answer view.
  assert.ok(await panel.getByText("47", { exact: true }).isVisible());
  assert.ok(await panel.getByText("10 点记录最多").isVisible());
  const chart = panel.getByRole("group", { name: "每小时检测记录数量" });
  assert.equal(await chart.getByRole("button").count(), 24);
  const cards = panel.getByRole("listitem").filter({ hasText: "条" });
  assert.ok(
    await cards.filter({ hasText: "深空黑色 · 256GB18 条" }).isVisible(),
  );
  const shanghai = panel.getByRole("button", { name: /^01\s*上海/ });
  assert.match(
    await shanghai.innerText(),
    /中国大陆 · 3 家门店有记录[\s\S]*上海-南京东路、上海-浦东、上海-环球港 · 最近 21:12[\s\S]*20 条\s*最近 21:12/,
  );
  assert.match(
    await panel.getByText(/^每 5 分钟自动刷新/).innerText(),
    /最近数据：2026\/03\/01 21:12$/,
  );
  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, "statistics-panel.png") });

  await chart
    .getByRole("button", { name: "10 点至 11 点：11 条，查看预览" })
    .hover();
  const preview = page.getByRole("tooltip");
  assert.match(
    await preview.innerText(),
    /^10:00–11:00 · 11 条\s*iPhone 18 Pro\s*深空黑色 · 256GB · 6 条/,
  );
  await page.screenshot({
    path: path.join(artifacts, "statistics-preview.png"),
  });
  await page.mouse.move(5, 5);
  await panel.evaluate((dialog) => (dialog.scrollTop = dialog.scrollHeight));
  await page.screenshot({
    path: path.join(artifacts, "statistics-ranking.png"),
  });

  // Filters: a city, then a model (which clears the city), the last hour,
  // an area. Each change asks once, with only the set keys, sorted.
  const expectQuery = async (query) => {
    await eventually(() => queries().at(-1) === query, `the query ${query}`);
    await loaded();
  };
  await shanghai.click();
  await expectQuery(`?city=%E4%B8%8A%E6%B5%B7&date=${today}`);
  assert.ok(await panel.getByRole("button", { name: "上海 ×" }).isVisible());
  await panel.getByLabel("统计型号").selectOption("iPhone 18 Pro");
  await expectQuery(`?date=${today}&model=iPhone+18+Pro`);
  assert.equal(await panel.getByRole("button", { name: "上海 ×" }).count(), 0);
  await panel.getByRole("button", { name: "最近 1 小时" }).click();
  await expectQuery(`?date=${today}&model=iPhone+18+Pro&recent=1`);
  await panel.getByLabel("统计地区").selectOption({ label: "中国大陆" });
  await expectQuery(`?area=cn&date=${today}&model=iPhone+18+Pro&recent=1`);
  t.diagnostic(`queries received: ${queries().join("  ")}`);
  assert.equal(queries().length, 5, "one request per change");

  // A failing service: its text in place of the answer.
  failure = { status: 500, body: "down" };
  await panel.getByRole("button", { name: "刷新" }).click();
  await panel.getByRole("alert").waitFor();
  assert.equal(
    await panel.getByRole("alert").innerText(),
    "统计服务返回 HTTP 500",
  );
  assert.equal(await chart.count(), 0);
  failure = null;

  await page.keyboard.press("Escape");
  await panel.waitFor({ state: "detached" });
  assert.equal(
    await page.evaluate(() => document.activeElement.textContent),
    "库存统计",
  );
  await page.close();
});
