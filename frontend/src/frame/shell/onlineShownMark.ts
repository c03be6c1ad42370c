import { useEffect } from "react";

/**
 * A performance mark the page takes once, in the callback of the second frame after the Bridge
 * indicator first shows "online" (the frame showing it has been painted by then). The start-up
 * bench reads it against the same time origin as the first load.
 */
export const BRIDGE_ONLINE_MARK = "bridge-online-shown";

function marked(): boolean {
  return performance.getEntriesByName?.(BRIDGE_ONLINE_MARK).length > 0;
}

export function useOnlineShownMark(online: boolean): void {
  useEffect(() => {
    if (!online || typeof requestAnimationFrame !== "function" || marked()) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => {
        if (!marked()) performance.mark?.(BRIDGE_ONLINE_MARK);
      });
    });
    // A change away from "online" before that frame was painted: the mark waits for the next.
    return () => cancelAnimationFrame(frame);
  }, [online]);
}
