import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { readFileSync } from "node:fs";
import path from "node:path";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { PurchaseDialog } from "../src/components/PurchaseDialog";
import { ShopRack } from "../src/components/ShopRack";
import type { Page } from "../src/page";
import type { ShopProduct } from "../src/shop";
import { deferred, installDesktop, removeDesktop, type Deferred } from "./fakeDesktop";

// The tests' list: eight made-up entries on .example hosts.
const products: ShopProduct[] = JSON.parse(
  readFileSync(path.join(import.meta.dirname, "../../tests/shop/fixture/products.json"), "utf8"),
);
const [first, second] = products;

// Each QR code is made when the test says so.
const codes = vi.hoisted(() => [] as { url: string; answer: Deferred<string> }[]);
vi.mock("qrcode", () => ({
  default: {
    toDataURL: (url: string) => {
      let resolve!: (value: string) => void;
      let reject!: (reason: unknown) => void;
      const promise = new Promise<string>((res, rej) => {
        resolve = res;
        reject = rej;
      });
      codes.push({ url, answer: { promise, resolve, reject } });
      return promise;
    },
  },
}));

function renderRack(list: readonly ShopProduct[] = products) {
  const showMessage = vi.fn();
  render(<ShopRack page={{ showMessage } as unknown as Page} products={list} />);
  return showMessage;
}

const card = (product: ShopProduct) =>
  screen.getByRole("button", { name: `${product.name}，微信扫码购买` });

// jsdom renders slowly on a loaded machine.
vi.setConfig({ testTimeout: 20_000 });

beforeEach(() => {
  codes.length = 0;
});
afterEach(() => {
  cleanup();
  removeDesktop();
  vi.unstubAllGlobals();
});

it("a QR code that arrives after its dialog closed or moved on is dropped", async () => {
  renderRack([first, second]);
  fireEvent.click(card(first));
  const dialog = screen.getByRole("dialog", { name: "微信小程序购买" });
  expect(within(dialog).getByText("正在生成二维码…")).toBeTruthy();
  expect(document.activeElement).toBe(screen.getByRole("button", { name: "关闭购买二维码" }));
  fireEvent.click(screen.getByRole("button", { name: "关闭购买二维码" }));
  expect(screen.queryByRole("dialog")).toBeNull();

  fireEvent.click(screen.getByRole("button", { name: `扫码购买 ${second.name}` }));
  expect(codes.map((c) => c.url)).toEqual([first.url, second.url]);
  await act(async () => codes[0].answer.resolve("data:image/png;base64,FIRST"));
  expect(screen.getByText("正在生成二维码…")).toBeTruthy();
  expect(screen.queryByRole("img", { name: /微信扫码购买/ })).toBeNull();

  await act(async () => codes[1].answer.resolve("data:image/png;base64,SECOND"));
  const image = screen.getByRole("img", { name: `微信扫码购买 ${second.name}` });
  expect(image.getAttribute("src")).toBe("data:image/png;base64,SECOND");
});

it("a dialog switched to another product shows only that product's code", async () => {
  const props = { showMessage: vi.fn(), onClose: vi.fn() };
  const { rerender } = render(<PurchaseDialog product={first} {...props} />);
  rerender(<PurchaseDialog product={second} {...props} />);
  await act(async () => codes[0].answer.resolve("data:image/png;base64,FIRST"));
  expect(screen.getByText("正在生成二维码…")).toBeTruthy();
  await act(async () => codes[1].answer.resolve("data:image/png;base64,SECOND"));
  expect(screen.getByRole("img", { name: `微信扫码购买 ${second.name}` })).toBeTruthy();
});

it("a QR code that cannot be made says so and leaves the buttons usable", async () => {
  renderRack([first]);
  fireEvent.click(card(first));
  await act(async () => codes[0].answer.reject(new Error("too long")));
  expect(screen.getByText("二维码暂不可用，请点击下方购买按钮。")).toBeTruthy();
  expect(screen.getByRole("button", { name: "复制小程序购买链接" })).toHaveProperty(
    "disabled",
    false,
  );
});

it.each([
  { reduced: false, behavior: "smooth" },
  { reduced: true, behavior: "instant" },
])("the arrows move the rail 430 px (reduced motion: $reduced)", ({ reduced, behavior }) => {
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reduced && query === "(prefers-reduced-motion: reduce)",
  }));
  const scrollBy = vi.fn();
  HTMLElement.prototype.scrollBy = scrollBy;
  renderRack();
  fireEvent.click(screen.getByRole("button", { name: "下一组商品" }));
  fireEvent.click(screen.getByRole("button", { name: "上一组商品" }));
  expect(scrollBy.mock.calls).toEqual([[{ left: 430, behavior }], [{ left: -430, behavior }]]);
});

it("the dialog's buttons send only the id; a refused link shows the backend's text", async () => {
  const CopyShopProductLink = vi.fn(async () => null);
  const opened = deferred();
  const OpenShopProduct = vi.fn(() => opened.promise);
  installDesktop({ CopyShopProductLink, OpenShopProduct });
  const showMessage = renderRack([first, second]);
  fireEvent.click(card(second));

  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: "复制小程序购买链接" }));
  });
  expect(CopyShopProductLink).toHaveBeenCalledWith(second.id);
  expect(showMessage).toHaveBeenLastCalledWith("小程序购买链接已复制");

  fireEvent.click(screen.getByRole("button", { name: "用浏览器打开链接" }));
  expect(OpenShopProduct).toHaveBeenCalledWith(second.id);
  await act(async () => opened.reject("商品购买链接不可用"));
  expect(showMessage).toHaveBeenLastCalledWith("商品购买链接不可用", true);
  expect(screen.getByRole("dialog", { name: "微信小程序购买" })).toBeTruthy();
});

it("an empty list keeps the heading and caption and shows no rail", () => {
  renderRack([]);
  const rack = screen.getByRole("region", { name: "阿岚的店最新商品" });
  expect(within(rack).getByText("阿岚的店")).toBeTruthy();
  expect(within(rack).getByText(/商品及价格以小程序为准/)).toBeTruthy();
  expect(within(rack).queryAllByRole("button")).toEqual([]);
});

it("every card shows its picture, name, price and QR button", () => {
  renderRack();
  for (const product of products) {
    const main = card(product);
    expect(within(main).getByRole("img", { name: product.name }).getAttribute("src")).toBe(
      `/assets/${product.id}.webp`,
    );
    expect(within(main).getByText(`¥${product.price}`)).toBeTruthy();
    expect(
      screen.getByRole("button", { name: `扫码购买 ${product.name}` }).getAttribute("title"),
    ).toBe("微信扫码购买");
  }
});
