import { useCallback, useEffect, useRef, useState } from "react";
import { useAlive } from "./useAlive";

export interface Message {
  text: string;
  error: boolean;
  serial: number; // a new message, even with the same text, is a new serial
}

export const messageLifetimeMs = 6000;

// The one message on screen. Each message lives 6 s from when it was put up;
// a newer one replaces it and starts its own 6 s. Once the page went away a
// late failure puts nothing up and starts no timer.
export function useMessage() {
  const [message, setMessage] = useState<Message | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const serial = useRef(0);
  const alive = useAlive();

  const closeMessage = useCallback(() => {
    clearTimeout(timer.current);
    setMessage(null);
  }, []);

  const showMessage = useCallback(
    (text: string, error = false) => {
      if (!alive.current) return;
      clearTimeout(timer.current);
      serial.current += 1;
      setMessage({ text, error, serial: serial.current });
      timer.current = setTimeout(() => setMessage(null), messageLifetimeMs);
    },
    [alive],
  );

  useEffect(() => () => clearTimeout(timer.current), []);

  return { message, showMessage, closeMessage };
}
