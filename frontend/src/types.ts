// Records the backend answers with, under their JSON keys.

export interface Area {
  Title: string;
  Locale: string;
  ShortCode: string;
}

export interface Store {
  StoreNumber: string;
  CityStoreName: string;
  Province: string;
  City: string;
  District: string;
}

export interface Product {
  Title: string;
  Type: string;
  Code: string;
  PurchasePath: string;
}

export interface ProductInfo {
  Model: string;
  Capacity: string;
  Color: string;
  Code: string;
  Type: string;
  PurchasePath: string;
}

export interface Catalog {
  areas: Area[];
  stores: Store[];
  products: ProductInfo[];
}

export interface Target {
  id: string;
  area: Area;
  store: Store;
  product: Product;
  status: string;
  checkedAt: string;
  detail: string;
}

export interface LogEntry {
  time: string;
  message: string;
}

export interface State {
  items: Target[];
  running: boolean;
  phase: string;
  nextAt: number;
  barkConfigured?: boolean;
  logs: LogEntry[];
  alert?: Target | null;
}

export interface AppInfo {
  platform: string;
  version: string;
  repository: string;
}

export interface UpdateInfo {
  currentVersion: string;
  latestVersion: string;
  available: boolean;
  name: string;
  notes: string;
  publishedAt: string;
  releaseURL: string;
  downloadSize: number;
}
