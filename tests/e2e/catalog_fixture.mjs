// A small Singapore catalogue that lives with the tests (fixtures/): stores
// and products made up for them, not Apple's, in the data files pickwell
// reads from its working directory. Singapore has no built-in stores, so
// these are all the stores it knows; the products replace the built-in ones.
// The window test reads the same files.
import { readFileSync } from "node:fs";

const fixture = (name) =>
  JSON.parse(
    readFileSync(new URL(`fixtures/${name}`, import.meta.url), "utf8"),
  );

const storeData = fixture("store_sg.json");
const productData = fixture("product_data_sg.json");

// The files to hand to startServe({ files }).
export const dataFiles = {
  "data/store/store_sg.json": storeData,
  "data/product/product_data_sg.json": productData,
};
