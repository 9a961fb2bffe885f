import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterEach, expect, it } from "vitest";
import { readShopList } from "../shopList";

let dir = "";
afterEach(() => rmSync(dir, { recursive: true, force: true }));

// A list folder holding `entries` and the pictures named in `pictures`.
function folderWith(entries: unknown, pictures: string[] = []) {
  dir = mkdtempSync(path.join(tmpdir(), "shop-list-"));
  writeFileSync(path.join(dir, "products.json"), JSON.stringify(entries));
  for (const picture of pictures) writeFileSync(path.join(dir, picture), "");
  return dir;
}

const entry = {
  id: "900001",
  name: "测试商品",
  price: "19.90",
  url: "https://links-a.example/s/1",
  source: "dunhuo_2026_900001",
  image: "900001.webp",
};

it("reads a well-formed list in its order", () => {
  const second = { ...entry, id: "900002", source: "dunhuo_2026_900002", image: "900002.webp" };
  expect(readShopList(folderWith([entry, second], ["900001.webp", "900002.webp"]))).toEqual([
    entry,
    second,
  ]);
});

it.each([
  ["not a list", entry, /not a JSON list/],
  ["a missing field", [{ ...entry, url: undefined }], /entry 1: "url" is not a text/],
  ["an id with letters", [{ ...entry, id: "A1" }], /id "A1" is not decimal digits/],
  ["a price with a sign", [{ ...entry, price: "¥19" }], /price "¥19"/],
  ["a foreign source", [{ ...entry, source: "other" }], /source is not "dunhuo_2026_900001"/],
  ["another picture name", [{ ...entry, image: "a.png" }], /image is not "900001.webp"/],
])("refuses %s", (_, entries, message) => {
  expect(() => readShopList(folderWith(entries, ["900001.webp"]))).toThrow(message);
});

it("refuses an entry whose picture is missing", () => {
  expect(() => readShopList(folderWith([entry]))).toThrow(/no picture 900001.webp/);
});
