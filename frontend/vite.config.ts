import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The built files are compiled into the executable, so their names are kept
// stable: the document, assets/index.js, assets/index.css and the images.
export default defineConfig({
  plugins: [react()],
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
