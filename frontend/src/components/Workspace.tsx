import { useMemo } from "react";
import { storeFilter } from "../monitor/lists";
import { disabledControls } from "../monitor/rules";
import type { Page } from "../page";
import { ConfigurationPanel } from "./ConfigurationPanel";
import { MonitorSection } from "./MonitorSection";

// The monitor screen: the configuration panel on the left, the monitor
// section on the right; each scrolls inside itself. Which controls are
// disabled is decided here once for both.
export function Workspace({ page }: { page: Page }) {
  const { catalog, selection, snapshot } = page;
  const filter = useMemo(
    () => storeFilter(catalog.stores, selection.province, selection.city),
    [catalog.stores, selection.province, selection.city],
  );
  const disabled = disabledControls({
    locked: page.locked,
    busy: page.busy,
    running: snapshot.running,
    catalogLoading: page.catalogLoading,
    catalogRefreshing: page.catalogRefreshing,
    targetCount: snapshot.items.length,
    code: selection.code,
    storeFilterSize: filter.length,
  });
  return (
    <main className="workspace">
      <ConfigurationPanel page={page} filter={filter} disabled={disabled} />
      <MonitorSection page={page} disabled={disabled} />
    </main>
  );
}
