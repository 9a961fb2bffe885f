// Which open dialog answers the Escape key. Dialogs stack in a fixed order;
// Escape closes only the topmost open dialog that listens for it, so an
// alert (which ignores Escape) above the reminder lets Escape close the
// reminder beneath it and never itself.

// Lowest first. The purchase dialog lies below all the others.
export const dialogLayers = [
  "purchase",
  "reminder",
  "statistics",
  "guide",
  "settings",
  "alert",
] as const;

export type DialogLayer = (typeof dialogLayers)[number];

// Overlays sit above the page and the message-free regions, below the
// message (900) and the catalogue overlay (1000).
export function layerZIndex(layer: DialogLayer): number {
  return 500 + dialogLayers.indexOf(layer) * 10;
}

interface EscapeListener {
  layer: DialogLayer;
  close: () => void;
}

const escapeListeners = new Set<EscapeListener>();

// Registers an open dialog that closes on Escape; returns the unregister.
export function listenForEscape(layer: DialogLayer, close: () => void): () => void {
  const listener = { layer, close };
  escapeListeners.add(listener);
  return () => {
    escapeListeners.delete(listener);
  };
}

// The listener Escape goes to now: the highest layer among those listening.
export function escapeTarget(): EscapeListener | undefined {
  let top: EscapeListener | undefined;
  for (const listener of escapeListeners) {
    if (!top || layerZIndex(listener.layer) >= layerZIndex(top.layer)) top = listener;
  }
  return top;
}

function onKeyDown(event: KeyboardEvent) {
  if (event.key !== "Escape") return;
  const target = escapeTarget();
  if (!target) return;
  event.preventDefault();
  target.close();
}

if (typeof document !== "undefined") document.addEventListener("keydown", onKeyDown);

// The elements Tab moves between inside a panel, in document order.
export function focusableIn(root: HTMLElement): HTMLElement[] {
  const selector = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';
  return Array.from(root.querySelectorAll<HTMLElement>(selector)).filter(
    (element) => !element.hasAttribute("disabled") && element.tabIndex >= 0,
  );
}
