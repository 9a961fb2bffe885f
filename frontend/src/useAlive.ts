import { useEffect, useRef } from "react";

// True while the component is on screen. Answers that arrive after the page
// went away are dropped by testing it.
export function useAlive() {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}
