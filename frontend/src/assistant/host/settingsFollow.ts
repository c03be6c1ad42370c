import { useCallback, useEffect, useRef } from "react";
import { useAiStore } from "../store/useAiStore.ts";
import type { HistoryPolicy } from "../types.ts";

/**
 * Follows the AI settings while the host is mounted. The settings page hands the assistant store
 * the history policy of every settings answer it loads, so a policy that this host did not set
 * is the word that the settings were changed; `refresh` then reads what depends on them (the
 * approval ceiling) again. Answers the host's own way of applying a history policy.
 */
export function useSettingsFollow(refresh: () => void): (policy: HistoryPolicy) => void {
  const policy = useAiStore((state) => state.historyPolicy);
  const known = useRef<unknown>(policy);
  const refreshRef = useRef(refresh);
  useEffect(() => {
    refreshRef.current = refresh;
  });

  useEffect(() => {
    if (policy === known.current) return;
    known.current = policy;
    refreshRef.current();
  }, [policy]);

  return useCallback((own: HistoryPolicy) => {
    useAiStore.getState().setHistoryPolicy(own);
    known.current = useAiStore.getState().historyPolicy;
  }, []);
}
