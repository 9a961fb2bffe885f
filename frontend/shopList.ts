// The recommended-product list, read at build time from one folder: the
// environment's PICKWELL_SHOP_DIR (the build sets it) or data/shop of the
// repository. The page imports the list as "virtual:shop-products" and each
// entry's picture is written to assets/ beside the page's other images. The
// backend compiles the same products.json, so page and backend never drift.
// A malformed list, or a picture missing, fails the build.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import type { Plugin } from "vite";

const virtualId = "virtual:shop-products";
const resolvedId = "\0" + virtualId;
const textFields = ["id", "name", "price", "url", "source", "image"] as const;

export const defaultShopDir = path.resolve(import.meta.dirname, "../data/shop");

type Entry = Record<(typeof textFields)[number], string>;

export function readShopList(dir: string): Entry[] {
  const file = path.join(dir, "products.json");
  const list: unknown = JSON.parse(readFileSync(file, "utf8"));
  if (!Array.isArray(list)) throw new Error(`${file}: not a JSON list`);
  list.forEach((entry, index) => {
    const fail = (why: string) => {
      throw new Error(`${file}, entry ${index + 1}: ${why}`);
    };
    for (const field of textFields) {
      if (typeof entry?.[field] !== "string") fail(`"${field}" is not a text`);
    }
    const { id, price, source, image } = entry as Entry;
    if (!/^\d+$/.test(id)) fail(`id "${id}" is not decimal digits`);
    if (!/^\d+(\.\d+)?$/.test(price)) fail(`price "${price}" is not a number of yuan`);
    if (source !== `dunhuo_2026_${id}`) fail(`source is not "dunhuo_2026_${id}"`);
    if (image !== `${id}.webp`) fail(`image is not "${id}.webp"`);
    if (!existsSync(path.join(dir, image))) fail(`no picture ${image} in ${dir}`);
  });
  return list as Entry[];
}

export function shopList(dir: string): Plugin {
  return {
    name: "pickwell-shop-list",
    resolveId: (id) => (id === virtualId ? resolvedId : null),
    load(id) {
      if (id !== resolvedId) return null;
      this.addWatchFile(path.join(dir, "products.json"));
      return `export default ${JSON.stringify(readShopList(dir))};`;
    },
    generateBundle() {
      for (const { image } of readShopList(dir)) {
        this.emitFile({
          type: "asset",
          fileName: `assets/${image}`,
          source: readFileSync(path.join(dir, image)),
        });
      }
    },
  };
}
