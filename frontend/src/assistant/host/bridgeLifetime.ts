import { useEffect, useState } from "react";
import { CHILD_BRIDGE_MODE, resolveBridgeConnection } from "../../bridge/base.ts";
import { useAiStore } from "../store/useAiStore.ts";

// A background run outlives the window only on a Bridge running as a service; the Bridge this
// program started as its child stops when the window closes.

export const SERVICE_BRIDGE_MODE = "service";

// The mode of the last connection the host answered; null until it has.
let knownMode: string | null = null;

async function connectionMode(): Promise<string> {
  const { mode } = await resolveBridgeConnection();
  knownMode = mode;
  return mode;
}

/** Whether a background run would outlive the window; false until the host has answered. */
export function useBackgroundDetached(): boolean {
  const [detached, setDetached] = useState(false);
  useEffect(() => {
    let live = true;
    void connectionMode().then(
      (mode) => {
        if (live) setDetached(mode === SERVICE_BRIDGE_MODE);
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return detached;
}

/** Whether closing the window now would end a background run this page follows. */
export async function closeEndsBackgroundRun(): Promise<boolean> {
  if (useAiStore.getState().backgroundRun === null) return false;
  return (await connectionMode()) === CHILD_BRIDGE_MODE;
}

/**
 * The same answered at once, for a page being unloaded: while the host has not yet told the
 * Bridge's mode, the run counts as one on the program's own Bridge.
 */
export function closeEndsBackgroundRunNow(): boolean {
  if (useAiStore.getState().backgroundRun === null) return false;
  if (knownMode === null) void connectionMode().catch(() => undefined);
  return knownMode === null || knownMode === CHILD_BRIDGE_MODE;
}
