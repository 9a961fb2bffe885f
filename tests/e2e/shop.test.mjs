// The shop rack and the purchase dialog in real Chromium, against the
// program built with the tests' recommended-product list.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import jsQR from "jsqr";
import { PNG } from "pngjs";
import {
  artifacts,
  catalogLoaded,
  eventually,
  fixtureShopBinary,
  launchChromium,
  startServe,
} from "./pickwell.mjs";

const products = JSON.parse(
  readFileSync(
    path.join(import.meta.dirname, "../shop/fixture/products.json"),
    "utf8",
  ),
);

let served;
let browser;

before(async () => {
  served = await startServe({ program: fixtureShopBinary });
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  if (served) assert.equal(await served.stop(), 0);
});

async function openPage(viewport = { width: 1180, height: 800 }) {
  const page = await browser.newPage({ viewport });
  await page.goto(served.url);
  await catalogLoaded(page);
  return page;
}

// The text a QR code in a PNG data address stands for.
function decodeQR(dataAddress) {
  const prefix = "data:image/png;base64,";
  assert.ok(dataAddress.startsWith(prefix), "a PNG data address");
  const png = PNG.sync.read(
    Buffer.from(dataAddress.slice(prefix.length), "base64"),
  );
  assert.equal(png.width, 260);
  return jsQR(new Uint8ClampedArray(png.data), png.width, png.height)?.data;
}

test("the rack shows every entry with its picture and scrolls by the arrows", async () => {
  const page = await browser.newPage({
    viewport: { width: 1180, height: 800 },
  });
  // The catalogue refresh fails against the stand-in and says so over the
  // rack for 6 s: note when the message came, and let it go before the
  // screenshot (however slowly the machine runs).
  await page.addInitScript(() => {
    new MutationObserver(() => {
      if (document.querySelector("[role=alert]")) window.__alertSeen = true;
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(served.url);
  const rack = page.getByRole("region", { name: "阿岚的店最新商品" });
  await rack.waitFor();
  for (const product of products) {
    const card = rack.getByRole("button", {
      name: `${product.name}，微信扫码购买`,
    });
    assert.equal(await card.count(), 1, product.name);
    assert.ok((await card.innerText()).includes(`¥${product.price}`));
    const picture = card.getByRole("img", { name: product.name });
    await eventually(
      () => picture.evaluate((img) => img.complete && img.naturalWidth > 0),
      `the picture of ${product.name}`,
    );
  }
  assert.ok(
    await rack.getByText("帮你抢到手机，也欢迎来店里逛逛。").isVisible(),
  );
  assert.ok(await rack.getByText(/商品及价格以小程序为准/).isVisible());

  const rail = page.locator(".shop-rail");
  await rack.getByRole("button", { name: "下一组商品" }).click();
  await eventually(
    () => rail.evaluate((element) => element.scrollLeft > 0),
    "the rail to move right",
  );
  await rack.getByRole("button", { name: "上一组商品" }).click();
  await eventually(
    () => rail.evaluate((element) => element.scrollLeft === 0),
    "the rail to come back",
  );

  await eventually(
    async () =>
      (await page.evaluate(() => window.__alertSeen === true)) &&
      (await page.getByRole("alert").count()) === 0,
    "the refresh message to come and go",
    60_000,
  );
  mkdirSync(artifacts, { recursive: true });
  await rack.screenshot({
    path: path.join(artifacts, "shop-rack-chromium.png"),
  });
  await page.close();
});

test("a small window hides the caption and shrinks the cards", async () => {
  const page = await openPage({ width: 960, height: 720 });
  const rack = page.getByRole("region", { name: "阿岚的店最新商品" });
  assert.equal(
    await rack.getByText(/商品及价格以小程序为准/).isVisible(),
    false,
  );
  const card = rack.getByRole("button", {
    name: `${products[0].name}，微信扫码购买`,
  });
  const box = await card.boundingBox();
  assert.ok(box.height >= 83, `card height ${box.height}`);
  const picture = await card.getByRole("img").boundingBox();
  assert.equal(Math.round(picture.width), 62);
  await page.close();
});

test("the purchase dialog: QR code of the link, copy, open, Escape", async () => {
  const page = await openPage();
  const product = products[1];
  await page.getByRole("button", { name: `扫码购买 ${product.name}` }).click();
  const dialog = page.getByRole("dialog", { name: "微信小程序购买" });
  await dialog.waitFor();
  assert.equal(
    await page.evaluate(() =>
      document.activeElement?.getAttribute("aria-label"),
    ),
    "关闭购买二维码",
  );
  assert.ok(await dialog.getByText(product.name).isVisible());
  const code = dialog.getByRole("img", {
    name: `微信扫码购买 ${product.name}`,
  });
  await code.waitFor();
  assert.equal(decodeQR(await code.getAttribute("src")), product.url);
  const shown = await code.boundingBox();
  assert.equal(Math.round(shown.width), 230);

  mkdirSync(artifacts, { recursive: true });
  await page.screenshot({
    path: path.join(artifacts, "purchase-dialog-chromium.png"),
  });

  await dialog.getByRole("button", { name: "复制小程序购买链接" }).click();
  assert.equal(
    await page.getByRole("status").innerText(),
    "小程序购买链接已复制",
  );
  await eventually(
    () => served.stderr().includes(`clipboard ${product.url}\n`),
    "the clipboard line",
  );

  await dialog.getByRole("button", { name: "用浏览器打开链接" }).click();
  await eventually(
    () => served.stderr().includes(`open-url ${product.url}\n`),
    "the open-url line",
  );
  assert.ok(await dialog.isVisible(), "neither button closes the dialog");

  await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "detached" });
  await page.close();
});

test("the backend opens and copies only links of listed ids", async () => {
  for (const id of ["999999", products[0].url]) {
    for (const method of ["OpenShopProduct", "CopyShopProductLink"]) {
      await assert.rejects(served.call(method, id), {
        message: "商品不在推荐列表中",
      });
    }
  }
  assert.ok(!served.stderr().includes(`open-url ${products[0].url}`));
  assert.ok(!served.stderr().includes(`clipboard ${products[0].url}`));
});
