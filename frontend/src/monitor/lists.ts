// The picker lists of the configuration panel, derived from the catalogue
// and the selection, and how a change of one picker resets the others.
import type { Selection } from "../selection";
import type { Area, Catalog, ProductInfo, Store } from "../types";

const zhCollator = new Intl.Collator("zh-CN");

// The distinct non-empty values in zh-CN collation order.
export function uniqueSorted(values: Iterable<string>): string[] {
  const distinct = new Set<string>();
  for (const value of values) if (value !== "") distinct.add(value);
  return [...distinct].sort(zhCollator.compare);
}

export interface Option {
  value: string;
  label: string;
}

export const fallbackAreas: Option[] = [{ value: "cn", label: "中国大陆" }];

export function areaOptions(areas: Area[]): Option[] {
  if (areas.length === 0) return fallbackAreas;
  return areas.map((area) => ({ value: area.ShortCode, label: area.Title }));
}

export function models(products: ProductInfo[]): string[] {
  return uniqueSorted(products.map((p) => p.Model));
}

export function capacities(products: ProductInfo[], model: string): string[] {
  return uniqueSorted(products.filter((p) => p.Model === model).map((p) => p.Capacity));
}

// Every product of the model and capacity, in catalogue order: two colours
// with one name are two products and both stay.
export function colourOptions(products: ProductInfo[], model: string, capacity: string): Option[] {
  return products
    .filter((p) => p.Model === model && p.Capacity === capacity)
    .map((p) => ({ value: p.Code, label: p.Color }));
}

export function provinces(stores: Store[]): string[] {
  return uniqueSorted(stores.map((s) => s.Province));
}

export function cities(stores: Store[], province: string): string[] {
  const inProvince = province === "" ? stores : stores.filter((s) => s.Province === province);
  return uniqueSorted(inProvince.map((s) => s.City));
}

// The stores of the chosen province and city, in catalogue order.
export function storeFilter(stores: Store[], province: string, city: string): Store[] {
  return stores.filter(
    (s) => (province === "" || s.Province === province) && (city === "" || s.City === city),
  );
}

// Watches are chosen by case size and style rather than capacity and colour;
// the test is case-sensitive on purpose ("watch" is not a watch model).
export function isWatchModel(model: string): boolean {
  return model.includes("Watch");
}

export function capacityLabel(model: string): string {
  return isWatchModel(model) ? "尺寸" : "容量";
}

export function colourLabel(model: string): string {
  return isWatchModel(model) ? "款式" : "颜色";
}

// The store numbers one add sends: the chosen store, else the whole filter.
export function storesToAdd(selection: Selection, filter: Store[]): string[] {
  if (selection.storeNumber !== "") return [selection.storeNumber];
  return filter.map((s) => s.StoreNumber);
}

// The selection after a picker changed.
export function selectModel(catalog: Catalog, selection: Selection, model: string): Selection {
  const first = catalog.products.find((p) => p.Model === model);
  return { ...selection, model, capacity: first?.Capacity ?? "", code: first?.Code ?? "" };
}

export function selectCapacity(
  catalog: Catalog,
  selection: Selection,
  capacity: string,
): Selection {
  const first = catalog.products.find(
    (p) => p.Model === selection.model && p.Capacity === capacity,
  );
  return { ...selection, capacity, code: first?.Code ?? "" };
}

export function selectProvince(selection: Selection, province: string): Selection {
  return { ...selection, province, city: "", storeNumber: "" };
}

export function selectCity(selection: Selection, city: string): Selection {
  return { ...selection, city, storeNumber: "" };
}
