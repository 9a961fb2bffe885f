#!/usr/bin/env node
// What the monitor screen costs the browser per state poll with many targets.
//
// Usage: node bench/page_poll.mjs [BUILD_DIR] [SECONDS] [TARGETS]
//   BUILD_DIR  defaults to build/
//   SECONDS    length of each measured window, default 20
//   TARGETS    number of targets, default 1000 (a multiple of 4)
//
// Runs `pickwell --serve` with a synthetic Singapore catalogue (TARGETS / 4
// made-up stores, four products) against the HTTPS Apple fake of the
// end-to-end tests, adds every store with every product, and opens the page
// in Chromium (tests/e2e's playwright-core). Two windows are measured with
// the browser's own counters (script, layout and style time, polls seen):
//   - paused: every poll brings the same statuses (no row changes);
//   - running: monitoring asks one store every 3 s, so four rows change to
//     "查询中" and then to "暂无库存" every few polls.
// Printed per window: rows, polls, script + layout + style time per poll
// (the page also re-renders on its 1 s clock tick; that time is included),
// the part of the script time spent in the page's own code (CPU profile),
// and the JS heap after a garbage collection; and, for scale, what decoding
// one state answer costs (the bridge hands the page the whole state, so
// every poll pays it) and the machine's load. Goal: under 16 ms per poll at
// 1,000 rows. Timings are wall time inside the browser, so a loaded machine
// inflates them all alike.
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..");
const buildDir = path.resolve(process.argv[2] ?? path.join(root, "build"));
const seconds = Number(process.argv[3] ?? 20);
const targets = Number(process.argv[4] ?? 1000);
process.env.PICKWELL_BINARY ??= path.join(buildDir, "pickwell");

const e2e = path.join(root, "tests", "e2e");
const { startServeWithApple, launchChromium, eventually } = await import(
  path.join(e2e, "pickwell.mjs")
);

const codes = ["BENCH1ZP/A", "BENCH2ZP/A", "BENCH3ZP/A", "BENCH4ZP/A"];
const storeCount = Math.ceil(targets / codes.length);
const stores = Array.from({ length: storeCount }, (_, i) => {
  const n = String(i + 1).padStart(4, "0");
  return {
    StoreNumber: `B${n}`,
    CityStoreName: `基准城-${n} 号店`,
    Province: `基准省 ${i % 10}`,
    City: `基准城 ${i % 40}`,
    District: "",
  };
});
const products = {
  "iPhone Bench": codes.map((Code, i) => ({
    Model: "iPhone Bench",
    Capacity: "256GB",
    Color: `基准色 ${i + 1}`,
    Code,
    Type: "iphone16",
    PurchasePath: "",
  })),
};

const { apple, served } = await startServeWithApple({
  files: {
    "data/store/store_sg.json": { update_time: "", area_code: "sg", stores },
    "data/product/product_data_sg.json": {
      update_time: "",
      area_code: "sg",
      products,
    },
  },
});
const browser = await launchChromium();
try {
  for (const code of codes) {
    await served.call(
      "AddTargets",
      "sg",
      stores.map((s) => s.StoreNumber),
      code,
    );
  }
  const rows = (await served.call("GetState")).items.length;

  const page = await browser.newPage({
    viewport: { width: 1180, height: 800 },
  });
  let polls = 0;
  page.on("request", (request) => {
    if (request.url().endsWith("/bridge/GetState")) polls += 1;
  });
  await page.goto(served.url);
  await page
    .getByText("正在更新产品和门店信息…")
    .waitFor({ state: "detached", timeout: 120_000 });
  await eventually(
    async () =>
      (await page.locator(".target-body [role=row]").count()) === rows,
    "every row on screen",
    120_000,
  );
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");

  const metrics = async () => {
    const { metrics: list } = await cdp.send("Performance.getMetrics");
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
  // Self time of the page's own script (assets/index.js) in a CPU profile,
  // apart from the browser's work of fetching and decoding each answer.
  await cdp.send("Profiler.enable");
  const pageScriptMs = (profile) => {
    const ownNodes = new Set(
      profile.nodes
        .filter((node) => node.callFrame.url.endsWith("/assets/index.js"))
        .map((node) => node.id),
    );
    let us = 0;
    profile.samples.forEach((id, i) => {
      if (ownNodes.has(id)) us += profile.timeDeltas[i] ?? 0;
    });
    return us / 1000;
  };

  const measure = async (label) => {
    await cdp.send("HeapProfiler.collectGarbage");
    const before = await metrics();
    const pollsBefore = polls;
    await cdp.send("Profiler.start");
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const { profile } = await cdp.send("Profiler.stop");
    await cdp.send("HeapProfiler.collectGarbage");
    const after = await metrics();
    const n = polls - pollsBefore;
    const ms = (name) => ((after[name] - before[name]) * 1000) / n;
    const script = ms("ScriptDuration");
    const layout = ms("LayoutDuration") + ms("RecalcStyleDuration");
    console.log(
      `${label}: ${rows} rows, ${n} polls in ${seconds} s: ` +
        `${(script + layout).toFixed(2)} ms script + layout per poll ` +
        `(script ${script.toFixed(2)}, of which the page's own code ` +
        `${(pageScriptMs(profile) / n).toFixed(2)}; ` +
        `layout + style ${layout.toFixed(2)}; ` +
        `main thread on CPU ${ms("ThreadTime").toFixed(2)}); ` +
        `JS heap ${(after.JSHeapUsedSize / 2 ** 20).toFixed(1)} MiB`,
    );
  };

  // What decoding one state answer costs the page alone: the bridge hands
  // over the whole state, so every poll pays it whatever the page does.
  const decode = await page.evaluate(async () => {
    const token = new URLSearchParams(location.search).get("token");
    const response = await fetch("/bridge/GetState", {
      method: "POST",
      headers: { Authorization: `Bearer ${token}` },
      body: "[]",
    });
    const text = await response.text();
    const times = [];
    for (let i = 0; i < 9; i++) {
      const start = performance.now();
      JSON.parse(text);
      times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    return { bytes: text.length, ms: times[4] };
  });
  console.log(
    `state answer: ${(decode.bytes / 1024).toFixed(0)} KiB, ` +
      `decoded in ${decode.ms.toFixed(2)} ms (median of 9); ` +
      `load average ${os.loadavg()[0].toFixed(1)} on ${os.availableParallelism()} cores`,
  );
  await measure("paused ");
  await served.call("Start");
  await page.getByText("暂停监控", { exact: true }).waitFor();
  await measure("running");
  await served.call("Pause");
} finally {
  await browser.close();
  await served.stop();
  await apple.close();
}
