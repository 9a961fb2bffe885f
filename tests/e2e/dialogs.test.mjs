// The dialogs in real Chromium against pickwell --serve, with HTTPS fakes of
// Apple's store, the Bark service and the statistics service: the reminder
// (notifications, Bark refused and saved), the stock alert (chime, one
// upload, the bag, dismissal), the legacy import through the browser's file
// chooser and the usage guide's focus rules.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { dataFiles } from "./catalog_fixture.mjs";
import { startAppleFake, startFakeServer, testAuthority } from "./fakes.mjs";
import {
  artifacts,
  catalogLoaded,
  eventually,
  launchChromium,
  startServe,
} from "./pickwell.mjs";

const uploadPath = "/api/iphone-stock/events";
const barkPath = "/push/KEY";

let apple;
let bark;
let statistics;
let served;
let browser;
let page;

before(async () => {
  apple = await startAppleFake();
  bark = await startFakeServer({
    routes: { [barkPath]: () => ({ body: "{}" }) },
  });
  statistics = await startFakeServer({
    routes: { [uploadPath]: () => ({ body: '{"ok":true}' }) },
  });
  served = await startServe({
    endpoints: {
      appleStoreCN: apple.base,
      appleStoreGlobal: apple.base,
      statistics: statistics.base,
      caFile: testAuthority().caFile,
    },
    files: dataFiles,
  });
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1180, height: 800 } });
  // Every tone the page starts, and every tone silenced before its end.
  await page.addInitScript(() => {
    window.__tones = [];
    window.__silenced = 0;
    const { start, stop } = OscillatorNode.prototype;
    OscillatorNode.prototype.start = function (when) {
      window.__tones.push({ hz: this.frequency.value, type: this.type });
      return start.call(this, when);
    };
    OscillatorNode.prototype.stop = function (when) {
      if (when === undefined) window.__silenced += 1;
      return stop.call(this, when);
    };
  });
  await page.goto(served.url);
  await catalogLoaded(page);
  mkdirSync(artifacts, { recursive: true });
});

after(async () => {
  await browser?.close();
  if (served) assert.equal(await served.stop(), 0);
  await apple?.close();
  await bark?.close();
  await statistics?.close();
});

const message = (text) => page.getByText(text, { exact: true });
const focusedName = () =>
  page.evaluate(
    () =>
      document.activeElement?.getAttribute("aria-label") ??
      document.activeElement?.textContent.trim(),
  );
const tones = () => page.evaluate(() => window.__tones);

test("reminder: notifications and the Bark address", async () => {
  const opener = page.getByRole("button", { name: "到货提醒配置" });
  await opener.click();
  const dialog = page.getByRole("dialog", { name: "到货提醒" });
  await dialog.waitFor();
  assert.equal(await focusedName(), "关闭提醒配置");

  // No notification service on PATH: not allowed.
  await dialog.getByRole("button", { name: "允许系统通知" }).click();
  await message("系统通知未获允许，可在系统设置中开启").waitFor();
  assert.match(await dialog.innerText(), /系统通知未允许或暂不可用。/);

  // A desktop notification service appears; reopening asks again.
  const notified = path.join(served.bin, "notified.txt");
  writeFileSync(
    path.join(served.bin, "notify-send"),
    `#!/bin/sh\nprintf '%s\\n' "$@" >> '${notified}'\n`,
    { mode: 0o755 },
  );
  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  await opener.click();
  await dialog.getByText("系统通知已允许。", { exact: false }).waitFor();
  await dialog.getByRole("button", { name: "允许系统通知" }).click();
  await message("已允许系统通知").waitFor();

  // Bark: an http address is refused and stays in the field; an https one
  // with blanks around it is saved trimmed.
  const field = dialog.getByLabel("Bark 推送地址");
  const save = dialog.getByRole("button", { name: "保存" });
  assert.equal(await field.getAttribute("type"), "password");
  assert.equal(await field.getAttribute("autocomplete"), "off");
  assert.ok(await save.isDisabled());
  await field.fill("   ");
  assert.ok(await save.isDisabled());
  await field.fill("http://127.0.0.1/push/KEY");
  await save.click();
  await message("请输入 Bark 提供的 HTTPS 推送地址").waitFor();
  assert.equal(await field.inputValue(), "http://127.0.0.1/push/KEY");
  assert.equal(await dialog.getByRole("button", { name: "停用" }).count(), 0);

  await field.fill(`  ${bark.base}${barkPath}  `);
  await save.click();
  await message("推送地址已保存").waitFor();
  assert.equal(await field.inputValue(), "");
  await dialog.getByRole("button", { name: "停用" }).waitFor();
  assert.equal(
    await field.getAttribute("placeholder"),
    "输入新地址可替换现有配置",
  );
  assert.match(await dialog.innerText(), /Bark 手机推送已配置。/);
  assert.equal(
    JSON.parse(readFileSync(served.settingsFile, "utf8")).bark,
    `${bark.base}${barkPath}`,
  );
  await page.screenshot({ path: path.join(artifacts, "reminder-dialog.png") });

  // The backdrop closes it too, and the focus goes back to the opener.
  await page.mouse.click(8, 400);
  await dialog.waitFor({ state: "detached" });
  assert.equal(await focusedName(), "到货提醒配置");
});

test("stock found: the alert rings until dismissed and leads to the bag", async () => {
  const bag = `open-url ${apple.base}/sg/shop/bag`;
  const bagOpenings = () => served.stderr().split(bag).length - 1;
  assert.equal(await served.call("AddTargets", "sg", ["T101"], "TEST1ZP/A"), 1);
  apple.setPickup("T101", { "TEST1ZP/A": "available" });
  await page.getByRole("button", { name: "开始监控" }).click();

  const alert = page.getByRole("alertdialog", { name: "有货提醒" });
  await alert.waitFor();
  const raisedAt = (await served.call("GetState")).alert.checkedAt;
  assert.match(await alert.innerText(), /测试城-一号店/);
  assert.match(await alert.innerText(), /发现门店库存/);
  await eventually(async () => (await tones()).length >= 3, "the first chime");
  assert.deepEqual(
    (await tones()).slice(0, 3),
    Array(3).fill({ hz: 880, type: "sine" }),
  );

  // The backend opened the bag, pushed to Bark and notified on its own.
  await eventually(() => bagOpenings() === 1, "the bag opened");
  await eventually(() => bark.requests.length === 1, "the Bark push");
  assert.equal(bark.requests[0].query.get("title"), "有货提醒");
  assert.equal(
    bark.requests[0].query.get("body"),
    "测试城-一号店 iPhone Test 256GB 测试黑",
  );
  await eventually(() => {
    try {
      return readFileSync(
        path.join(served.bin, "notified.txt"),
        "utf8",
      ).includes("有货提醒");
    } catch {
      return false;
    }
  }, "the system notification");

  // Neither Escape nor the backdrop closes it.
  await page.keyboard.press("Escape");
  await page.mouse.click(8, 400);
  assert.equal(await alert.count(), 1);

  await alert.getByRole("button", { name: "前往购物袋" }).click();
  await eventually(() => bagOpenings() === 2, "the bag opened from the alert");
  assert.equal(await alert.count(), 1);
  await page.screenshot({ path: path.join(artifacts, "alert-dialog.png") });

  // It rings again every 5 s while it lasts; the page confirmed it once.
  await eventually(
    async () => (await tones()).length >= 6,
    "the second chime",
    15_000,
  );
  assert.ok((await tones()).every((tone) => tone.hz === 880));
  const uploads = () =>
    statistics.requests.filter((request) => request.path === uploadPath);
  assert.equal(uploads().length, 1, "exactly one observation upload");
  assert.equal(uploads()[0].method, "POST");

  await alert.getByRole("button", { name: "关闭提醒并停止响铃" }).click();
  await alert.waitFor({ state: "detached" });
  const rung = (await tones()).length;
  await page.waitForTimeout(6000);
  assert.equal((await tones()).length, rung, "no chime after dismissal");
  assert.equal(uploads().length, 1);
  const state = await served.call("GetState");
  assert.equal(state.alert, null);
  assert.equal(state.running, false);
  assert.notEqual(raisedAt, "");
});

test("legacy import through the browser's file chooser", async () => {
  const before = readFileSync(served.settingsFile, "utf8");
  writeFileSync(path.join(artifacts, "legacy-settings-before.json"), before);
  const legacy = {
    selected_area: "新加坡",
    bark_notify_url: "",
    listen_items: {
      good: {
        Store: { StoreNumber: "T102", CityStoreName: "测试城-二号店" },
        Product: { Title: "iPhone Test 256GB 测试白", Code: "TEST2ZP/A" },
        Time: "2025-09-20 10:00:00",
      },
      skipped: {
        Store: { StoreNumber: "", CityStoreName: "没有编号" },
        Product: { Title: "iPhone Test", Code: "TEST1ZP/A" },
      },
    },
  };
  writeFileSync(
    path.join(artifacts, "legacy-user_settings.json"),
    JSON.stringify(legacy, null, 2),
  );

  await page.getByRole("button", { name: "配置与迁移" }).click();
  const dialog = page.getByRole("dialog", { name: "配置与迁移" });
  await dialog.waitFor();
  const [chooser] = await Promise.all([
    page.waitForEvent("filechooser"),
    dialog.getByRole("button", { name: "导入旧版配置" }).click(),
  ]);
  await chooser.setFiles({
    name: "user_settings.json",
    mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify(legacy)),
  });
  await message("已导入 1 项监控").waitFor();
  await page.screenshot({ path: path.join(artifacts, "settings-dialog.png") });

  const after = readFileSync(served.settingsFile, "utf8");
  writeFileSync(path.join(artifacts, "legacy-settings-after.json"), after);
  const saved = JSON.parse(after);
  assert.deepEqual(
    saved.items.map((item) => item.id),
    ["sg:T101:TEST1ZP/A", "sg:T102:TEST2ZP/A"],
  );
  assert.equal(saved.bark, "", "an empty bark_notify_url removes Bark");
  assert.equal((await served.call("GetState")).barkConfigured, false);

  // Escape leaves this dialog; the backdrop closes it.
  await page.keyboard.press("Escape");
  assert.equal(await dialog.count(), 1);
  await page.mouse.click(8, 400);
  await dialog.waitFor({ state: "detached" });
});

test("usage guide: focus on its cross, kept inside, given back", async () => {
  const opener = page.getByRole("button", { name: "使用说明" });
  await opener.click();
  const guide = page.getByRole("dialog", { name: "使用说明" });
  await guide.waitFor();
  assert.equal(await focusedName(), "关闭使用说明");
  await page.screenshot({ path: path.join(artifacts, "usage-guide.png") });
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focusedName(), "查看阿岚公众号原文");
  await page.keyboard.press("Tab");
  assert.equal(await focusedName(), "关闭使用说明");
  await page.keyboard.press("Tab");
  assert.equal(await focusedName(), "查看阿岚公众号原文");
  await page.keyboard.press("Escape");
  await guide.waitFor({ state: "detached" });
  assert.equal(await focusedName(), "使用说明");
});
