import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { callDesktop, errorText } from "./bridge";
import { useMessage } from "./message";
import { closedFlags, initialSnapshot, type OpenFlags, type Page } from "./page";
import { defaultSelection, emptySelection, normalizeCatalog, type Selection } from "./selection";
import type { AppInfo, Catalog, State, UpdateInfo } from "./types";
import { CatalogOverlay } from "./components/CatalogOverlay";
import { Header } from "./components/Header";
import { ShopRack } from "./components/ShopRack";
import { TitleBar } from "./components/TitleBar";
import { Toast } from "./components/Toast";
import { Workspace } from "./components/Workspace";

export const pollIntervalMs = 800;
export const clockIntervalMs = 1000;
const defaultArea = "cn";

export function App() {
  const [snapshot, setSnapshot] = useState<State>(initialSnapshot);
  const [catalog, setCatalog] = useState<Catalog>(normalizeCatalog(null));
  const [area, setArea] = useState(defaultArea);
  const [selection, setSelection] = useState<Selection>(emptySelection);
  const [catalogLoading, setCatalogLoading] = useState(true);
  const [catalogRefreshing, setCatalogRefreshing] = useState(false);
  const [busy, setBusy] = useState(false);
  const [open, setOpenFlags] = useState<OpenFlags>(closedFlags);
  const [notifications, setNotifications] = useState(false);
  const { message, showMessage, closeMessage } = useMessage();
  const [barkEntry, setBarkEntry] = useState("");
  const [appInfo, setAppInfo] = useState<AppInfo>({ platform: "", version: "", repository: "" });
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [checking, setChecking] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const catalogSequence = useRef(0);
  const refreshedAreas = useRef(new Set<string>());
  const checkingNow = useRef(false);
  const alive = useRef(true); // false once the page goes away: late answers are dropped

  const setOpen = useCallback((name: keyof OpenFlags, value: boolean) => {
    setOpenFlags((flags) => ({ ...flags, [name]: value }));
  }, []);

  const refreshState = useCallback(async () => {
    const answer = await callDesktop<State>("GetState");
    if (alive.current) setSnapshot(answer);
  }, []);

  const runAction = useCallback(
    async (action: () => Promise<void>) => {
      setBusy(true);
      try {
        await action();
        await refreshState();
      } catch (error) {
        showMessage(errorText(error), true);
      } finally {
        setBusy(false);
      }
    },
    [refreshState, showMessage],
  );

  // Installs a catalogue answer and resets the selection to its defaults.
  const applyCatalog = useCallback((forArea: string, answer: Catalog) => {
    const installed = normalizeCatalog(answer);
    setCatalog(installed);
    setSelection(defaultSelection(forArea, installed));
  }, []);

  // Loads an area's catalogue: the local one first, then once per page life a
  // refresh from the web. Only the newest load may change the page.
  const loadCatalog = useCallback(
    async (forArea: string) => {
      const n = ++catalogSequence.current;
      const newest = () => alive.current && n === catalogSequence.current;
      setArea(forArea);
      setCatalogLoading(true);
      setCatalogRefreshing(false);
      try {
        const local = await callDesktop<Catalog>("GetCatalog", forArea);
        if (!newest()) return;
        applyCatalog(forArea, local);
        if (refreshedAreas.current.has(forArea)) return;
        setCatalogRefreshing(true);
        let refreshed: Catalog;
        try {
          refreshed = await callDesktop<Catalog>("RefreshCatalog", forArea);
        } catch (refreshError) {
          if (!newest()) return;
          const again = await callDesktop<Catalog>("GetCatalog", forArea);
          if (!newest()) return;
          setCatalog(normalizeCatalog(again));
          showMessage(`更新未全部完成，已保留本地目录：${errorText(refreshError)}`, true);
          return;
        }
        if (!newest()) return;
        refreshedAreas.current.add(forArea);
        setCatalog(normalizeCatalog(refreshed));
      } catch (error) {
        if (newest()) showMessage(errorText(error), true);
      } finally {
        if (newest()) {
          setCatalogRefreshing(false);
          setCatalogLoading(false);
        }
      }
    },
    [applyCatalog, showMessage],
  );

  const checkForUpdates = useCallback(
    async (silent: boolean) => {
      if (checkingNow.current) return;
      checkingNow.current = true;
      setChecking(true);
      try {
        const info = await callDesktop<UpdateInfo>("CheckForUpdates");
        if (!alive.current) return;
        setUpdateInfo(info);
        if (!silent) showMessage(`当前 v${info.currentVersion} 已是最新版本`);
      } catch (error) {
        if (!silent && alive.current) showMessage(errorText(error), true);
      } finally {
        checkingNow.current = false;
        if (alive.current) setChecking(false);
      }
    },
    [showMessage],
  );

  // Start-up: the calls in their order, the state poll and the clock.
  useEffect(() => {
    alive.current = true;
    callDesktop<boolean>("GetSystemNotificationStatus").then(
      (allowed) => alive.current && setNotifications(allowed === true),
      () => alive.current && setNotifications(false),
    );

    let polling = false; // a tick while GetState is in flight is skipped
    const poll = () => {
      if (polling) return;
      polling = true;
      callDesktop<State>("GetState")
        .then(
          (answer) => alive.current && setSnapshot(answer),
          (error) => alive.current && showMessage(errorText(error), true),
        )
        .finally(() => {
          polling = false;
        });
    };
    poll();

    callDesktop<AppInfo>("GetAppInfo").then(
      (info) => alive.current && setAppInfo(info),
      () => undefined,
    );
    void checkForUpdates(true);
    void loadCatalog(defaultArea);

    const pollTimer = setInterval(poll, pollIntervalMs);
    const clockTimer = setInterval(() => setNow(Date.now()), clockIntervalMs);
    return () => {
      alive.current = false;
      clearInterval(pollTimer);
      clearInterval(clockTimer);
    };
  }, [checkForUpdates, loadCatalog, showMessage]);

  const page: Page = useMemo(
    () => ({
      snapshot,
      catalog,
      area,
      selection,
      setSelection,
      catalogLoading,
      catalogRefreshing,
      busy,
      locked: busy || snapshot.running,
      open,
      setOpen,
      notifications,
      setNotifications,
      message,
      barkEntry,
      setBarkEntry,
      appInfo,
      updateInfo,
      checking,
      now,
      showMessage,
      runAction,
      refreshState,
      loadCatalog,
      checkForUpdates,
    }),
    [
      snapshot,
      catalog,
      area,
      selection,
      catalogLoading,
      catalogRefreshing,
      busy,
      open,
      setOpen,
      notifications,
      message,
      barkEntry,
      appInfo,
      updateInfo,
      checking,
      now,
      showMessage,
      runAction,
      refreshState,
      loadCatalog,
      checkForUpdates,
    ],
  );

  return (
    <div className="app">
      <TitleBar page={page} />
      <Header page={page} />
      <Workspace page={page} />
      <ShopRack page={page} />
      {message && <Toast key={message.serial} message={message} onClose={closeMessage} />}
      {catalogLoading && <CatalogOverlay />}
    </div>
  );
}
