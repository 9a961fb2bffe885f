import { describe, expect, it } from "vitest";
import { defaultSelection } from "../src/selection";
import { catalogOf } from "./fakeDesktop";

describe("defaultSelection", () => {
  it.each([
    {
      what: "prefers iPhone Duo and Guangdong in cn",
      area: "cn",
      catalog: catalogOf(["iPhone 17", "iPhone Duo", "iPhone Duo"], ["上海", "广东"]),
      want: { model: "iPhone Duo", capacity: "256GB", code: "CODE1", province: "广东" },
    },
    {
      what: "first product's model without iPhone Duo; all provinces without Guangdong",
      area: "cn",
      catalog: catalogOf(["iPhone Air", "iPhone 17"], ["上海"]),
      want: { model: "iPhone Air", capacity: "128GB", code: "CODE0", province: "" },
    },
    {
      what: "other areas start with all provinces",
      area: "hk",
      catalog: catalogOf(["iPhone Duo"], ["广东"]),
      want: { model: "iPhone Duo", capacity: "128GB", code: "CODE0", province: "" },
    },
    {
      what: "an empty product list leaves the product empty",
      area: "cn",
      catalog: catalogOf([], []),
      want: { model: "", capacity: "", code: "", province: "" },
    },
  ])("$what", ({ area, catalog, want }) => {
    expect(defaultSelection(area, catalog)).toEqual({ ...want, city: "", storeNumber: "" });
  });
});
