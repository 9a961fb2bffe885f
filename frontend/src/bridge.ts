// The bridge to the backend object Desktop that the shell publishes as
// window.pickwell.Desktop: one asynchronous function per bound operation,
// resolving with its result and rejecting with the failure's text.

export type BoundObject = Record<string, (...args: unknown[]) => Promise<unknown>>;

declare global {
  interface Window {
    pickwell?: { Desktop?: BoundObject; shell?: "window" | "browser" };
  }
}

export function callDesktop<T = unknown>(name: string, ...args: unknown[]): Promise<T> {
  const desktop = window.pickwell?.Desktop;
  if (!desktop) return Promise.reject(new Error("请在桌面应用中运行"));
  const method = desktop[name];
  if (typeof method !== "function") return Promise.reject(new Error(`桌面应用未提供 ${name}`));
  try {
    return Promise.resolve(method(...args) as Promise<T>);
  } catch (error) {
    return Promise.reject(error);
  }
}

// How a failure reads in the message area: backend failures arrive as their
// text; error objects read as their text form ("Error: ...").
export function errorText(error: unknown): string {
  return String(error);
}

// Whether the backend can show its own file dialog: the window can; browser
// mode (which publishes shell "browser") cannot, so the page picks files itself.
export function shellHasFileDialog(): boolean {
  return window.pickwell?.shell !== "browser";
}
