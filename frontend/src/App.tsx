import { useCallback, useEffect, useRef, useState } from "react";
import { callDesktop, errorText } from "./bridge";
import { useMessage } from "./message";
import { closedFlags, initialSnapshot, type OpenFlags, type Page } from "./page";
import { mergeSnapshot } from "./snapshot";
import type { AppInfo, State, UpdateInfo } from "./types";
import { useAlive } from "./useAlive";
import { defaultArea, useCatalog } from "./useCatalog";
import { CatalogOverlay } from "./components/CatalogOverlay";
import { Header } from "./components/Header";
import { ShopRack } from "./components/ShopRack";
import { TitleBar } from "./components/TitleBar";
import { Toast } from "./components/Toast";
import { Workspace } from "./components/Workspace";
import { ReminderDialog } from "./components/ReminderDialog";
import { SettingsDialog } from "./components/SettingsDialog";
import { StockAlert } from "./components/StockAlert";
import { UsageGuide } from "./components/UsageGuide";

export const pollIntervalMs = 800;
export const clockIntervalMs = 1000;

export function App() {
  const [snapshot, setSnapshot] = useState<State>(initialSnapshot);
  const [busy, setBusy] = useState(false);
  const [open, setOpenFlags] = useState<OpenFlags>(closedFlags);
  const [notifications, setNotifications] = useState(false);
  const { message, showMessage, closeMessage } = useMessage();
  const catalogState = useCatalog(showMessage);
  const { catalogLoading, loadCatalog } = catalogState;
  const [barkEntry, setBarkEntry] = useState("");
  const [appInfo, setAppInfo] = useState<AppInfo>({ platform: "", version: "", repository: "" });
  const [updateInfo, setUpdateInfo] = useState<UpdateInfo | null>(null);
  const [checking, setChecking] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const checkingNow = useRef(false);
  const alive = useAlive();

  const setOpen = useCallback((name: keyof OpenFlags, value: boolean) => {
    setOpenFlags((flags) => ({ ...flags, [name]: value }));
  }, []);

  const checkNotifications = useCallback(() => {
    callDesktop<boolean>("GetSystemNotificationStatus").then(
      (allowed) => alive.current && setNotifications(allowed === true),
      () => alive.current && setNotifications(false),
    );
  }, [alive]);

  const refreshState = useCallback(async () => {
    const answer = await callDesktop<State>("GetState");
    if (alive.current) setSnapshot((previous) => mergeSnapshot(previous, answer));
  }, [alive]);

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
        if (!silent) showMessage(errorText(error), true);
      } finally {
        checkingNow.current = false;
        if (alive.current) setChecking(false);
      }
    },
    [alive, showMessage],
  );

  // Start-up: the calls in their order, the state poll and the clock.
  useEffect(() => {
    checkNotifications();

    let polling = false; // a tick while GetState is in flight is skipped
    const poll = () => {
      if (polling) return;
      polling = true;
      callDesktop<State>("GetState")
        .then(
          (answer) => alive.current && setSnapshot((previous) => mergeSnapshot(previous, answer)),
          (error) => showMessage(errorText(error), true),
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
      clearInterval(pollTimer);
      clearInterval(clockTimer);
    };
  }, [alive, checkForUpdates, checkNotifications, loadCatalog, showMessage]);

  const page: Page = {
    ...catalogState,
    snapshot,
    busy,
    locked: busy || snapshot.running,
    open,
    setOpen,
    notifications,
    setNotifications,
    checkNotifications,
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
    checkForUpdates,
  };

  return (
    <div className="app">
      <TitleBar page={page} />
      <Header page={page} />
      <Workspace page={page} />
      <ShopRack page={page} />
      {open.reminder && <ReminderDialog page={page} />}
      {open.guide && <UsageGuide page={page} />}
      {open.settings && <SettingsDialog page={page} />}
      <StockAlert page={page} />
      {message && <Toast key={message.serial} message={message} onClose={closeMessage} />}
      {catalogLoading && <CatalogOverlay />}
    </div>
  );
}
