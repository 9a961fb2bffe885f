// A stand-in for the bound object the shells publish, with answers the test
// controls.
import { vi } from "vitest";

export type Method = (...args: unknown[]) => Promise<unknown>;

export function installDesktop(methods: Record<string, Method>) {
  window.pickwell = { Desktop: methods };
}

export function removeDesktop() {
  delete window.pickwell;
}

export interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T) => void;
  reject: (reason: unknown) => void;
}

export function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export const appInfo = {
  platform: "windows",
  version: "2.0.29",
  repository: "Norvane/pickwell-15",
};

export const updateInfo = {
  currentVersion: "2.0.29",
  latestVersion: "2.0.29",
  available: false,
  name: "",
  notes: "",
  publishedAt: "",
  releaseURL: "",
  downloadSize: 0,
};

export const emptyState = { items: [], running: false, phase: "已暂停", nextAt: 0, logs: [] };

export function catalogOf(models: string[], provinces: string[] = []) {
  return {
    areas: [{ Title: "中国大陆", Locale: "zh_CN", ShortCode: "cn" }],
    stores: provinces.map((Province, i) => ({
      StoreNumber: `R${100 + i}`,
      CityStoreName: `城市-店${i}`,
      Province,
      City: "城市",
      District: "",
    })),
    products: models.map((Model, i) => ({
      Model,
      Capacity: `${128 * (i + 1)}GB`,
      Color: "黑色",
      Code: `CODE${i}`,
      Type: "phone",
      PurchasePath: "",
    })),
  };
}

// A bound object answering every start-up call; tests override what they watch.
export function desktopWith<M extends Record<string, Method>>(overrides: M = {} as M) {
  const methods = {
    GetSystemNotificationStatus: vi.fn(async () => true),
    GetState: vi.fn(async () => emptyState),
    GetAppInfo: vi.fn(async () => appInfo),
    CheckForUpdates: vi.fn(async () => updateInfo),
    GetCatalog: vi.fn(async () => catalogOf(["iPhone Duo"])),
    RefreshCatalog: vi.fn(async () => catalogOf(["iPhone Duo"])),
    OpenDownloads: vi.fn(async () => null),
    OpenFeedback: vi.fn(async () => null),
    ...overrides,
  };
  installDesktop(methods);
  return methods;
}
