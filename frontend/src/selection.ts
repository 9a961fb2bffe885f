import type { Catalog } from "./types";

// The product and region chosen in the configuration panel.
export interface Selection {
  province: string;
  city: string;
  storeNumber: string;
  model: string;
  capacity: string;
  code: string;
}

export const emptySelection: Selection = {
  province: "",
  city: "",
  storeNumber: "",
  model: "",
  capacity: "",
  code: "",
};

const preferredModel = "iPhone Duo";
const preferredProvince = "广东";

// The selection a freshly installed catalogue starts with: the preferred
// model when the catalogue has it, else the first product's; the first
// product of that model; Guangdong for mainland China when it has stores.
export function defaultSelection(area: string, catalog: Catalog): Selection {
  const products = catalog.products;
  const model = products.some((p) => p.Model === preferredModel)
    ? preferredModel
    : (products[0]?.Model ?? "");
  const first = products.find((p) => p.Model === model);
  const province =
    area === "cn" && catalog.stores.some((s) => s.Province === preferredProvince)
      ? preferredProvince
      : "";
  return {
    province,
    city: "",
    storeNumber: "",
    model,
    capacity: first?.Capacity ?? "",
    code: first?.Code ?? "",
  };
}

// Answers may carry null for an empty list.
export function normalizeCatalog(answer: Partial<Catalog> | null | undefined): Catalog {
  return {
    areas: answer?.areas ?? [],
    stores: answer?.stores ?? [],
    products: answer?.products ?? [],
  };
}
