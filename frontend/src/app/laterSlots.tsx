import { useCallback, useState } from "react";
import { CopilotHost, retryCopilotHost } from "../assistant/host/copilotHostSlot.tsx";
import { ErrorBoundary } from "../frame/errors/ErrorBoundary.tsx";
import { ErrorState } from "../frame/errors/ErrorState.tsx";
import { scriptChunk, useWhenIdle } from "../kit/scriptChunk.ts";
import type { AssistantWatchersProps } from "./assistantWatchers.tsx";
import { populationClient } from "./populationClient.ts";

// Places in the wrapper for the assistant. What the first page does not show comes from scripts
// of their own: the watchers and the thread store behind them once the page is first idle, the
// background run's lifetime when it is asked.

const IDLE_TIMEOUT_MS = 2000;
const FALLBACK_DELAY_MS = 300;

const watchers = scriptChunk(() => import("./assistantWatchers.tsx"));
const lifetime = scriptChunk(() => import("../assistant/host/bridgeLifetime.ts"));

export interface AssistantHostSlotProps {
  onClose: () => void;
}

/**
 * The assistant host in the frame's right panel, loaded from its own script; render it inside a
 * Suspense boundary. Its "Try again" after a failure loads the script again.
 */
export function AssistantHostSlot({ onClose }: AssistantHostSlotProps) {
  return (
    <ErrorBoundary
      fallback={(_error, reset) => (
        <ErrorState
          onRetry={() => {
            retryCopilotHost();
            reset();
          }}
        />
      )}
    >
      <CopilotHost onClose={onClose} populationClient={populationClient} />
    </ErrorBoundary>
  );
}

/**
 * The ambient-suggestion watcher and the notice that the conversations outgrew the device's
 * storage, from the page's first idle moment on.
 */
export function AssistantWatchersSlot({ bridgeOffline }: AssistantWatchersProps) {
  const [loaded, setLoaded] = useState(watchers.loaded);
  const load = useCallback(() => {
    void watchers.load().then(setLoaded, () => undefined);
    lifetime.prefetch();
  }, []);
  useWhenIdle(load, IDLE_TIMEOUT_MS, FALLBACK_DELAY_MS);
  if (loaded === null) return null;
  return <loaded.AssistantWatchers bridgeOffline={bridgeOffline} />;
}

/** Loads the background run's lifetime ahead, once the copilot could start a run. */
export const prefetchRunLifetime = lifetime.prefetch;

/** Whether closing the window now would end a background run this page follows. */
export async function closeEndsBackgroundRun(): Promise<boolean> {
  // No run is followed before the copilot was drawn, and so before its script loaded this one.
  const module = lifetime.loaded();
  return module === null ? false : module.closeEndsBackgroundRun();
}

/** The same answered at once, for a page being unloaded. */
export function closeEndsBackgroundRunNow(): boolean {
  return lifetime.loaded()?.closeEndsBackgroundRunNow() ?? false;
}
