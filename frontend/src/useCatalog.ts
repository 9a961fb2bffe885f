import { useCallback, useRef, useState } from "react";
import { callDesktop, errorText } from "./bridge";
import { useAlive } from "./useAlive";
import { defaultSelection, emptySelection, normalizeCatalog, type Selection } from "./selection";
import type { Catalog } from "./types";

export const defaultArea = "cn";

// The catalogue of the selected area and the selection made in it.
//
// A load reads the local catalogue first, then, once per area per page life,
// refreshes it from the web. Loads are numbered; only the newest may change
// the page, so answers of an older load that arrive late are dropped.
export function useCatalog(showMessage: (text: string, error?: boolean) => void) {
  const [catalog, setCatalog] = useState<Catalog>(normalizeCatalog(null));
  const [area, setArea] = useState(defaultArea);
  const [selection, setSelection] = useState<Selection>(emptySelection);
  const [catalogLoading, setCatalogLoading] = useState(true);
  const [catalogRefreshing, setCatalogRefreshing] = useState(false);
  const catalogSequence = useRef(0);
  const refreshedAreas = useRef(new Set<string>());
  const alive = useAlive();

  // Installs a catalogue answer and resets the selection to its defaults.
  const applyCatalog = useCallback((forArea: string, answer: Catalog) => {
    const installed = normalizeCatalog(answer);
    setCatalog(installed);
    setSelection(defaultSelection(forArea, installed));
  }, []);

  // Installs a refreshed catalogue and keeps the selection, unless it holds
  // no product (there was none to pick): then the product part of the new
  // catalogue's defaults fills it in, and the stores stay as they were.
  const installRefreshed = useCallback((forArea: string, answer: Catalog) => {
    const installed = normalizeCatalog(answer);
    setCatalog(installed);
    setSelection((current) => {
      if (current.code !== "") return current;
      const { model, capacity, code } = defaultSelection(forArea, installed);
      return { ...current, model, capacity, code };
    });
  }, []);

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
          installRefreshed(forArea, again);
          showMessage(`更新未全部完成，已保留本地目录：${errorText(refreshError)}`, true);
          return;
        }
        if (!newest()) return;
        refreshedAreas.current.add(forArea);
        installRefreshed(forArea, refreshed);
      } catch (error) {
        if (newest()) showMessage(errorText(error), true);
      } finally {
        if (newest()) {
          setCatalogRefreshing(false);
          setCatalogLoading(false);
        }
      }
    },
    [alive, applyCatalog, installRefreshed, showMessage],
  );

  // The "更新目录" button: covers the window, refreshes the current area and
  // keeps the selection (filling in an empty product), the load numbers and
  // the refreshed areas as they are. A failed refresh still puts the local catalogue back on screen and
  // then fails with the refresh's error (or the local load's, if that fails
  // too).
  const refreshCatalog = useCallback(async () => {
    setCatalogLoading(true);
    try {
      let refreshed: Catalog;
      try {
        refreshed = await callDesktop<Catalog>("RefreshCatalog", area);
      } catch (refreshError) {
        const local = await callDesktop<Catalog>("GetCatalog", area);
        if (alive.current) installRefreshed(area, local);
        throw refreshError;
      }
      if (!alive.current) return;
      installRefreshed(area, refreshed);
      showMessage("产品和门店信息已增量更新");
    } finally {
      if (alive.current) setCatalogLoading(false);
    }
  }, [alive, area, installRefreshed, showMessage]);

  return {
    catalog,
    area,
    selection,
    setSelection,
    catalogLoading,
    catalogRefreshing,
    loadCatalog,
    refreshCatalog,
  };
}
