import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { defaultShopDir, shopList } from "./shopList.ts";

// The built files are compiled into the executable, so their names are kept
// stable: the document, assets/index.js, assets/index.css and the images
// (the product pictures keep their list names).
export default defineConfig({
  plugins: [react(), shopList(process.env.PICKWELL_SHOP_DIR || defaultShopDir)],
  base: "/",
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/index.js",
        chunkFileNames: "assets/[name].js",
        assetFileNames: "assets/[name][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.{ts,tsx}"],
    // The whole page renders in jsdom; on a busy shared machine the first
    // render of a file alone can take seconds.
    testTimeout: 30_000,
  },
});
