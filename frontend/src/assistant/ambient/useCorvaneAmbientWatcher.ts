import { useEffect, useRef } from "react";
import { useLocation } from "react-router";
import { kvStore } from "../../host/kvStore.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { isTerminal, type JobStatus } from "../../shared/population/types.ts";
import { useCopilotUiStore } from "../copilot/copilotUiStore.ts";
import { findingsAt } from "./rules.ts";
import { setBridgeOffline, useAmbientSignals } from "../../shared/ambient/signals.ts";
import { corvaneSuggestionStore } from "./suggestionStore.ts";
import type { AmbientSnapshot, Boundary } from "./types.ts";

function snapshot(route: string): AmbientSnapshot {
  const work = useCorvaneStore.getState();
  const progress = work.jobProgress;
  return {
    route,
    jobProgress:
      progress === null
        ? null
        : {
            id: work.activeJobId ?? "unknown",
            status: progress.status,
            validationErrorCount: progress.validationErrorCount,
          },
    generationHistory: work.generationHistory,
    activeSchemaName: work.activeSchemaName,
    seedDryRun: useAmbientSignals.getState().seedDryRun,
  };
}

// The findings are taken at the boundary; they reach the suggestion store once the key-value
// store has read its file, so that the store starts from the stored budget and level.
function evaluate(boundary: Boundary, route: string): void {
  const findings = findingsAt(boundary, snapshot(route));
  const submitAll = () => {
    const { submit } = corvaneSuggestionStore().getState();
    for (const finding of findings) submit(finding);
  };
  void kvStore.hydrate().then(submitAll, submitAll);
}

/** Runs the ambient rules at page start, on route changes, on opening the copilot, at a job end. */
export function useCorvaneAmbientWatcher({ bridgeOffline }: { bridgeOffline: boolean }): void {
  const { pathname } = useLocation();
  const open = useCopilotUiStore((state) => state.open);
  const status = useCorvaneStore((state) => state.jobProgress?.status);
  const route = useRef<string | null>(null);
  const wasOpen = useRef(open);
  const lastStatus = useRef<JobStatus | undefined>(status);

  useEffect(() => setBridgeOffline(bridgeOffline), [bridgeOffline]);

  useEffect(() => {
    if (route.current === pathname) return;
    const boundary = route.current === null ? "app-start" : "route-change";
    route.current = pathname;
    evaluate(boundary, pathname);
  }, [pathname]);

  useEffect(() => {
    const opened = open && !wasOpen.current;
    wasOpen.current = open;
    if (opened) evaluate("drawer-open", route.current ?? pathname);
  }, [open, pathname]);

  useEffect(() => {
    const before = lastStatus.current;
    lastStatus.current = status;
    const ended = status !== undefined && isTerminal(status);
    if (ended && status !== before && !(before !== undefined && isTerminal(before)))
      evaluate("operation-terminal", route.current ?? pathname);
  }, [status, pathname]);
}
