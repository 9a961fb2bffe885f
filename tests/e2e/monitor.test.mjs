// The monitor screen in real Chromium against pickwell --serve and the HTTPS
// Apple fake: pick, add, start, watch the statuses and the log, pause,
// remove, clear. The catalogue is the tests' own Singapore fixture.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { refusals } from "./fakes.mjs";
import {
  artifacts,
  catalogLoaded,
  eventually,
  withServedAppleAndChromium,
} from "./pickwell.mjs";

const run = withServedAppleAndChromium();

test("pick, add, start, watch the statuses and the log, pause, remove, clear", async () => {
  const { apple, served, browser } = run;
  // One store has nothing, one is refused (cooled down), one wants a check
  // in a browser.
  apple.setPickup("T101", { "TEST1ZP/A": "unavailable" });
  apple.setPickup("T102", refusals.restricted);
  apple.setPickup("T103", refusals.verification);

  const page = await browser.newPage({
    viewport: { width: 1180, height: 800 },
  });
  await page.goto(served.url);
  await catalogLoaded(page);
  const picker = (label) => page.getByLabel(label, { exact: true });
  const message = (text) => page.getByText(text, { exact: true });
  const add = page.getByRole("button", { name: "添加到监控列表" });

  // An area change reloads the catalogue: the fixture's products and stores.
  await picker("地区").selectOption({ label: "新加坡" });
  await catalogLoaded(page);
  assert.deepEqual(await optionLabels(picker("型号")), [
    "Apple Watch Test",
    "iPhone Test",
  ]);
  assert.deepEqual(await optionLabels(picker("省份 / 州")), [
    "全部省份",
    "测试省",
    "演示州",
  ]);

  // A watch model relabels the second row.
  await picker("型号").selectOption("Apple Watch Test");
  assert.equal(await picker("尺寸").inputValue(), "42mm");
  assert.deepEqual(await optionLabels(picker("款式")), ["测试表带"]);
  await picker("型号").selectOption("iPhone Test");
  assert.equal(await picker("容量").inputValue(), "256GB");
  // The catalogue's first colour of the capacity is chosen; pick the other.
  assert.equal(
    await picker("颜色").inputValue(),
    await picker("颜色").locator("option").first().getAttribute("value"),
  );
  await picker("颜色").selectOption({ label: "测试黑" });

  // One store, then the same store again.
  await picker("省份 / 州").selectOption("测试省");
  await picker("城市").selectOption("测试城");
  assert.deepEqual(await optionLabels(picker("零售店")), [
    "全部门店 · 2",
    "测试城-一号店",
    "测试城-二号店",
  ]);
  await picker("零售店").selectOption({ label: "测试城-一号店" });
  await add.click();
  await message("已添加 1 项监控").waitFor();
  await page.getByRole("row", { name: /测试城-一号店/ }).waitFor();
  await add.click();
  await message("监控项已存在，无需重复添加").waitFor();

  // A whole province in one call; the store already there is skipped.
  await picker("城市").selectOption("");
  assert.equal(await picker("零售店").inputValue(), "");
  await add.click();
  await message("已添加 2 项监控").waitFor();
  const rows = page.getByRole("row").filter({ has: page.getByRole("cell") });
  await eventually(async () => (await rows.count()) === 3, "three rows");
  for (const name of ["测试城-一号店", "测试城-二号店", "样例镇-三号店"]) {
    const row = page.getByRole("row", { name: new RegExp(name) });
    assert.match(await row.innerText(), /—\s+⏳\s*等待/);
  }

  await page.getByRole("button", { name: "开始监控" }).click();
  const pause = page.getByRole("button", { name: /^暂停监控/ });
  await pause.waitFor();
  // While running only Pause, the store links, the log and the reminder
  // stay usable.
  for (const label of [
    "地区",
    "型号",
    "容量",
    "颜色",
    "省份 / 州",
    "城市",
    "零售店",
  ]) {
    assert.ok(await picker(label).isDisabled(), label);
  }
  for (const name of [
    "添加到监控列表",
    "清空列表",
    "更新产品和门店信息",
    "移除 测试城-一号店",
  ]) {
    assert.ok(await page.getByRole("button", { name }).isDisabled(), name);
  }
  assert.ok(await pause.isEnabled());
  assert.ok(
    await page.getByRole("button", { name: "到货提醒配置" }).isEnabled(),
  );

  const status = (name) =>
    page
      .getByRole("row", { name: new RegExp(name) })
      .getByRole("cell")
      .nth(1);
  await eventually(
    async () =>
      (await status("样例镇-三号店").innerText()).includes("需官网验证"),
    "every store to be asked once",
  );
  assert.match(await status("测试城-一号店").innerText(), /⚪️\s*暂无库存/);
  assert.match(await status("测试城-二号店").innerText(), /🧊\s*冷却中/);
  assert.match(await status("样例镇-三号店").innerText(), /⚠️\s*需官网验证/);
  assert.match(
    await page
      .getByRole("row", { name: /测试城-一号店/ })
      .getByRole("cell")
      .first()
      .innerText(),
    /^\d\d:\d\d:\d\d$/,
  );
  await page.getByRole("group", { name: "有货 0，异常 2" }).waitFor();
  await message(
    "触发风控的门店会单独冷却；其他门店继续监控，不会被一起暂停。",
  ).waitFor();

  // Between rounds: the phase and the countdown under "暂停监控".
  await eventually(
    async () =>
      /部分门店冷却中，其他门店继续监控 · \d+ 秒后重试/.test(
        await pause.innerText(),
      ),
    "the countdown to the next round",
  );

  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({ path: path.join(artifacts, "monitor-chromium.png") });

  // The cooled-down store's reason is behind a closed disclosure.
  const reason = status("测试城-二号店").getByText(/仅该门店冷却 60 秒/);
  assert.ok(!(await reason.isVisible()));
  await status("测试城-二号店").getByText("查看原因").click();
  await reason.waitFor();

  // The log, newest first.
  await page.getByRole("button", { name: "查看运行日志" }).click();
  const log = page.getByRole("log", { name: "运行日志" });
  await eventually(
    async () =>
      /本轮发送 3 次请求/.test(await log.locator("p").first().innerText()),
    "the round's log line on top",
  );
  assert.match(await log.locator("p").last().innerText(), /开始监控$/);
  await page.screenshot({
    path: path.join(artifacts, "monitor-log-chromium.png"),
  });

  // The store link opens the product page in the browser, also while running.
  await page
    .getByRole("button", { name: "测试城-一号店", exact: true })
    .click();
  await eventually(
    () => served.stderr().includes(`open-url ${apple.base}/sg/`),
    "the product page to be opened",
  );

  await pause.click();
  await page.getByRole("button", { name: "开始监控" }).waitFor();
  assert.ok(await picker("地区").isEnabled());

  // Without the cooled-down store the band gives the other wording.
  await page.getByRole("button", { name: "移除 测试城-二号店" }).click();
  await eventually(async () => (await rows.count()) === 2, "two rows");
  await page.getByRole("group", { name: "有货 0，异常 1" }).waitFor();
  await message("部分查询未获得有效库存，请查看该行原因。").waitFor();

  await page.getByRole("button", { name: "清空列表" }).click();
  await page.getByRole("heading", { name: "从一家门店开始" }).waitFor();
  assert.ok(await page.getByRole("button", { name: "开始监控" }).isDisabled());
  assert.equal(await page.getByText("关注的门店").count(), 1);
  await page.close();
});

async function optionLabels(select) {
  return select.locator("option").allInnerTexts();
}
