import { useCallback, useEffect, useRef, useState } from "react";
import { callDesktop, errorText } from "../bridge";
import {
  defaultFilters,
  readAnswer,
  withFilter,
  type StatsAnswer,
  type StatsFilters,
} from "./statistics";

export const autoRefreshMs = 300_000;
const invalidAnswer = "统计数据格式无效";

// The panel's loading rules. A new request goes out on opening, on every
// filter change and on every refresh (the button, or every 5 minutes while
// the panel is open); an answer or failure counts only when it belongs to the
// newest request, so a slow earlier one never overwrites or clears anything.
// A failure drops the held answer.
export function useStatistics() {
  const [filters, setFilters] = useState<StatsFilters>(defaultFilters);
  const [refreshes, setRefreshes] = useState(0);
  const [answer, setAnswer] = useState<StatsAnswer | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const newest = useRef(0);

  useEffect(() => {
    const request = ++newest.current;
    const current = () => request === newest.current;
    setLoading(true);
    setError("");
    callDesktop("GetStockStatistics", filters).then(
      (value) => {
        if (!current()) return;
        const read = readAnswer(value);
        setAnswer(read);
        setError(read ? "" : invalidAnswer);
        setLoading(false);
      },
      (failure) => {
        if (!current()) return;
        setAnswer(null);
        setError(errorText(failure));
        setLoading(false);
      },
    );
  }, [filters, refreshes]);

  // Whatever is still under way when the panel closes is dropped.
  useEffect(
    () => () => {
      newest.current += 1;
    },
    [],
  );

  useEffect(() => {
    const timer = setInterval(() => setRefreshes((n) => n + 1), autoRefreshMs);
    return () => clearInterval(timer);
  }, []);

  const setFilter = useCallback((key: keyof StatsFilters, value: string) => {
    setFilters((current) => withFilter(current, key, value));
  }, []);
  const refresh = useCallback(() => setRefreshes((n) => n + 1), []);

  return { filters, setFilter, refresh, answer, loading, error };
}
