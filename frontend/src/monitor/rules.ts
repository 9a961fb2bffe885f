// Which controls of the monitor screen are disabled, in one place: while an
// action runs or monitoring runs (`locked`) the selection, the target list
// and the catalogue stay as they are, but Pause, the product pages, the log
// and the reminder settings stay usable.

export interface ScreenFlags {
  locked: boolean;
  busy: boolean;
  running: boolean;
  catalogLoading: boolean;
  catalogRefreshing: boolean;
  targetCount: number;
  code: string;
  storeFilterSize: number;
}

export interface DisabledControls {
  pickers: boolean;
  refresh: boolean;
  add: boolean;
  toggle: boolean;
  clear: boolean;
  remove: boolean;
}

export function disabledControls(flags: ScreenFlags): DisabledControls {
  const { locked, busy, running, catalogLoading, catalogRefreshing } = flags;
  return {
    pickers: locked || catalogLoading,
    refresh: locked || catalogLoading || catalogRefreshing,
    add: locked || catalogLoading || flags.code === "" || flags.storeFilterSize === 0,
    toggle: busy || (!running && flags.targetCount === 0),
    clear: locked || flags.targetCount === 0,
    remove: locked,
  };
}
