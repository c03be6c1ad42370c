import { useEffect, useState } from "react";
import { CHILD_BRIDGE_MODE, resolveBridgeConnection } from "../../bridge/base.ts";
import { useAiStore } from "../store/useAiStore.ts";

// A background run outlives the window only on a Bridge running as a service; the Bridge this
// program started as its child stops when the window closes.

export const SERVICE_BRIDGE_MODE = "service";

/** Whether a background run would outlive the window; false until the host has answered. */
export function useBackgroundDetached(): boolean {
  const [detached, setDetached] = useState(false);
  useEffect(() => {
    let live = true;
    void resolveBridgeConnection().then(
      (connection) => {
        if (live) setDetached(connection.mode === SERVICE_BRIDGE_MODE);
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
  const connection = await resolveBridgeConnection();
  return connection.mode === CHILD_BRIDGE_MODE;
}
