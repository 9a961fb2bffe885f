// Monitoring by part number in real Chromium: with no product in the
// catalogue and a refresh that fails, a person still types an Apple part
// number, adds it for a store and starts monitoring against the HTTPS
// Apple fake.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { dataFiles } from "./catalog_fixture.mjs";
import {
  artifacts,
  catalogLoaded,
  eventually,
  withServedAppleAndChromium,
} from "./pickwell.mjs";

const run = withServedAppleAndChromium({
  files: {
    ...dataFiles,
    // The tests' Singapore stores, and no product at all.
    "data/product/product_data_sg.json": { area_code: "sg", products: {} },
  },
});

test("a typed part number is added and monitored with an empty catalogue", async () => {
  const { apple, served, browser } = run;
  apple.setPickup("T101", { "TEST9ZP/A": "unavailable" });
  const page = await browser.newPage({
    viewport: { width: 1180, height: 800 },
  });
  await page.goto(served.url);
  await catalogLoaded(page);
  const picker = (label) => page.getByLabel(label, { exact: true });
  const message = (text) => page.getByText(text, { exact: true });

  // The Apple fake has no store list and no product page: the refresh fails
  // and the catalogue stays empty.
  await picker("地区").selectOption({ label: "新加坡" });
  await catalogLoaded(page);
  await eventually(
    () =>
      apple.requests.some((r) => r.path === "/sg/shop/buy-iphone/iphone-duo"),
    "the refresh to ask the fake",
  );
  await page.getByText(/^更新未全部完成，已保留本地目录：产品：/).waitFor();
  assert.equal(await picker("型号").locator("option").count(), 0);
  assert.ok(
    await page.getByRole("button", { name: "添加到监控列表" }).isDisabled(),
  );
  await page.getByText(/目录里暂时没有可选的产品/).waitFor();

  const form = page.getByRole("form", { name: "按型号代码添加" });
  const field = form.getByRole("textbox", { name: "型号代码" });
  const add = form.getByRole("button", { name: "添加", exact: true });
  assert.ok(await add.isDisabled(), "nothing typed yet");

  await picker("零售店").selectOption({ label: "测试城-一号店" });
  // Another area's suffix is refused before anything is sent.
  await field.fill("test9za/a");
  await add.click();
  await form
    .getByText(
      "型号代码 TEST9ZA/A 不是新加坡的型号：新加坡的型号代码以 ZP/A 结尾",
    )
    .waitFor();
  assert.equal(await field.getAttribute("aria-invalid"), "true");

  await field.fill(" test9zp/a ");
  await add.click();
  await message("已添加 1 项监控").waitFor();
  const row = page.getByRole("row", { name: /测试城-一号店/ });
  await row.waitFor();
  assert.match(await row.innerText(), /TEST9ZP\/A/);
  assert.equal(await field.inputValue(), "");

  mkdirSync(artifacts, { recursive: true });
  await field.fill("TEST8ZP/A");
  await page.screenshot({
    path: path.join(artifacts, "part-number-chromium.png"),
  });
  await field.fill("");

  await page.getByRole("button", { name: "开始监控" }).click();
  const pause = page.getByRole("button", { name: /^暂停监控/ });
  await pause.waitFor();
  assert.ok(await field.isDisabled(), "no edits while monitoring runs");
  await eventually(
    async () => /⚪️\s*暂无库存/.test(await row.innerText()),
    "the typed part to be asked for",
  );
  assert.ok(
    apple.pickups.some(
      (p) => p.store === "T101" && p.parts.includes("TEST9ZP/A"),
    ),
  );
  await page.screenshot({
    path: path.join(artifacts, "part-number-monitoring-chromium.png"),
  });
  await pause.click();
  await page.getByRole("button", { name: "开始监控" }).waitFor();
  await page.close();
});
