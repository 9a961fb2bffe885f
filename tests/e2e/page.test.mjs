// The page in real Chromium against pickwell --serve.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import {
  artifacts,
  catalogLoaded,
  eventually,
  launchChromium,
  startServe,
} from "./pickwell.mjs";

let served;
let browser;

before(async () => {
  served = await startServe();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  if (served)
    assert.equal(await served.stop(), 0, "pickwell exits cleanly on SIGTERM");
});

test("the page frame comes up over the bridge", async () => {
  const page = await browser.newPage({
    viewport: { width: 1180, height: 800 },
  });
  // The overlay may come and go within a frame or two (a local catalogue
  // answers fast), so record every time it enters the document.
  await page.addInitScript(() => {
    window.__overlaySeen = 0;
    new MutationObserver(() => {
      if (document.querySelector(".catalog-overlay")) window.__overlaySeen += 1;
    }).observe(document, { childList: true, subtree: true });
  });

  await page.goto(served.url);
  assert.equal(await page.title(), "阿岚蹲货 2026");

  const header = page.locator(".app-header");
  assert.equal(
    (await header.locator("h1").innerText()).replace(/\s+/g, " "),
    "阿岚蹲货 2026",
  );
  assert.ok(await header.getByText("Apple Store 门店取货监控").isVisible());
  assert.equal(await header.getByAltText("Norvane 微博头像").count(), 1);
  for (const name of ["问题反馈", "库存统计", "使用说明", "配置与迁移"]) {
    assert.equal(await header.getByRole("button", { name }).count(), 1, name);
  }

  const update = page.getByRole("button", { name: "v2.0.29 · 下载更新" });
  await update.waitFor({ state: "visible" });

  await catalogLoaded(page);
  assert.ok(
    (await page.evaluate(() => window.__overlaySeen)) > 0,
    "the overlay was shown",
  );
  // The web refresh asked the stand-in store, failed, and said so, one line
  // per failed step; the local catalogue stays.
  assert.ok(served.outsidePaths.includes("/retail/storelist/"));
  assert.match(
    await page.getByRole("alert").innerText(),
    /^更新未全部完成，已保留本地目录：.+\n.+/,
  );

  await update.click();
  await eventually(
    () =>
      served.stderr().includes("open-url https://dunhuo.norvane.cn/download\n"),
    "the downloads page to be opened",
  );

  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, "page-chromium.png") });
  await page.close();
});

test("the page outside the application says where to run it", async () => {
  const page = await browser.newPage();
  // The same page without the bound object (served from another origin
  // would be the same): strip the publishing script.
  await page.route(
    (url) => url.pathname === "/",
    async (route) => {
      const response = await route.fetch();
      const html = (await response.text()).replace(
        /<script>[\s\S]*?<\/script>/,
        "",
      );
      await route.fulfill({ response, body: html });
    },
  );
  await page.goto(served.url);
  const alert = page.getByRole("alert");
  await alert.waitFor();
  assert.equal(await alert.innerText(), "Error: 请在桌面应用中运行");
  await catalogLoaded(page);
  await page.close();
});
