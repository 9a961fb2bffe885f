import type { Page } from "../page";

// The working area: the configuration panel on the left, the monitor
// section on the right; each scrolls inside itself.
export function Workspace(_: { page: Page }) {
  return (
    <main className="workspace">
      <aside className="config-panel" />
      <section className="monitor-section" />
    </main>
  );
}
