import type { Message } from "./message";
import type { Selection } from "./selection";
import type { AppInfo, Catalog, State, UpdateInfo } from "./types";

// Dialogs and panels that the page opens and closes.
export interface OpenFlags {
  settings: boolean; // settings and migration dialog
  guide: boolean; // usage guide
  statistics: boolean; // statistics panel
  reminder: boolean; // reminder dialog
  logs: boolean; // log list
}

export const closedFlags: OpenFlags = {
  settings: false,
  guide: false,
  statistics: false,
  reminder: false,
  logs: false,
};

export const initialSnapshot: State = {
  items: [],
  logs: [],
  phase: "正在载入",
  running: false,
  nextAt: 0,
};

// Everything the page's regions read and change, held by the root.
export interface Page {
  snapshot: State;
  catalog: Catalog;
  area: string;
  selection: Selection;
  setSelection: (selection: Selection) => void;
  catalogLoading: boolean;
  catalogRefreshing: boolean;
  busy: boolean;
  locked: boolean; // busy, or monitoring runs
  open: OpenFlags;
  setOpen: (name: keyof OpenFlags, open: boolean) => void;
  notifications: boolean;
  setNotifications: (allowed: boolean) => void;
  // Asks GetSystemNotificationStatus again; a failure counts as not allowed.
  checkNotifications: () => void;
  message: Message | null;
  barkEntry: string;
  setBarkEntry: (text: string) => void;
  appInfo: AppInfo;
  updateInfo: UpdateInfo | null;
  checking: boolean;
  now: number;

  showMessage: (text: string, error?: boolean) => void;
  runAction: (action: () => Promise<void>) => Promise<void>;
  refreshState: () => Promise<void>;
  loadCatalog: (area: string) => Promise<void>;
  refreshCatalog: () => Promise<void>; // the manual refresh; fails with its error
  checkForUpdates: (silent: boolean) => Promise<void>;
}
