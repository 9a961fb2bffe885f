import { useEffect } from "react";
import { playChime } from "./audio";
import { callDesktop, errorText } from "./bridge";
import type { Target } from "./types";

export const chimeRepeatMs = 5000;

// One alert occurrence: the same target found again later carries a new
// checkedAt and so a new key.
export function alertKey(alert: Target | null | undefined): string {
  return alert ? alert.id + alert.checkedAt : "";
}

// While the snapshot carries an alert: the chime at once and every 5 s, and
// AlertShown once per new key. A new key or none stops the old key's chime
// at once, including the beeps still sounding.
export function useStockAlert(
  alert: Target | null | undefined,
  showMessage: (text: string, error?: boolean) => void,
) {
  const key = alertKey(alert);
  const id = alert?.id ?? "";
  useEffect(() => {
    if (!key) return undefined;
    let stop = playChime(showMessage);
    callDesktop("AlertShown", id).catch((error) => showMessage(errorText(error), true));
    const timer = setInterval(() => {
      stop();
      stop = playChime(showMessage);
    }, chimeRepeatMs);
    return () => {
      clearInterval(timer);
      stop();
    };
    // The key alone marks an occurrence; id belongs to it.
  }, [key]);
}
