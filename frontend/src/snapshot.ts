import type { LogEntry, State, Target } from "./types";

// Installs a state answer over the previous snapshot, keeping every part
// that did not change as the very same object: an unchanged target keeps its
// object (its table row is not rendered again) and an answer equal to the
// snapshot keeps the snapshot itself (the page is not rendered at all). The
// page polls every 800 ms with up to thousands of targets, and most answers
// change nothing or a handful of rows.
export function mergeSnapshot(previous: State, answer: State): State {
  const items = answer.items ?? [];
  const logs = answer.logs ?? [];
  let changed =
    items.length !== previous.items.length ||
    answer.running !== previous.running ||
    answer.phase !== previous.phase ||
    answer.nextAt !== previous.nextAt ||
    answer.barkConfigured !== previous.barkConfigured ||
    !sameTarget(answer.alert ?? null, previous.alert ?? null) ||
    !sameLogs(logs, previous.logs);
  const merged = items.map((item, i) => {
    const before = previous.items[i];
    if (before && sameTarget(item, before)) return before;
    changed = true;
    return item;
  });
  if (!changed) return previous;
  return { ...answer, items: merged, logs: sameLogs(logs, previous.logs) ? previous.logs : logs };
}

// Targets are equal when every field is, records compared field by field.
function sameTarget(a: Target | null, b: Target | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.id === b.id &&
    a.status === b.status &&
    a.checkedAt === b.checkedAt &&
    a.detail === b.detail &&
    sameRecord(a.store, b.store) &&
    sameRecord(a.product, b.product) &&
    sameRecord(a.area, b.area)
  );
}

function sameRecord(a: object, b: object): boolean {
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const keys = Object.keys(x);
  return keys.length === Object.keys(y).length && keys.every((key) => x[key] === y[key]);
}

function sameLogs(a: LogEntry[], b: LogEntry[]): boolean {
  return (
    a.length === b.length && a.every((e, i) => e.time === b[i].time && e.message === b[i].message)
  );
}
