import { useEffect, useRef, useState, type RefObject } from "react";

import { kvStore } from "../../host/kvStore.ts";
import type { BottomDockSettings } from "../types.ts";
import { readStoredDockOpen, storeDockOpen } from "./dockRecord.ts";

export const DEFAULT_ACTIVITY_BAR_KEY = "aldrem:activity-bar-expanded";

interface ShellFrameInput {
  activityBarKey: string;
  bottomDock: BottomDockSettings | undefined;
  narrow: boolean;
}

export interface ShellFrame {
  expanded: boolean;
  overlayOpen: boolean;
  setOverlayOpen: (open: boolean) => void;
  toggleLeftPane: () => void;
  dockOpen: boolean;
  setDockOpen: (open: boolean) => void;
}

function initialDockOpen(dock: BottomDockSettings | undefined): boolean {
  const fallback = dock?.defaultOpen ?? false;
  if (dock === undefined || dock.storageKey === "") return fallback;
  return readStoredDockOpen(dock.storageKey) ?? fallback;
}

/** The frame's own state: activity bar width, compact overlay and the dock's open state. */
export function useShellFrame({ activityBarKey, bottomDock, narrow }: ShellFrameInput): ShellFrame {
  const [expanded, setExpanded] = useState(() => kvStore.getString(activityBarKey) === "true");
  const [overlayOpen, setOverlayOpen] = useState(false);
  const [dockOpen, setDockOpenState] = useState(() => initialDockOpen(bottomDock));

  // Entering the compact layout, including a first render that is already narrow; the key is
  // read on entering only.
  const enteringKey = useRef(activityBarKey);
  useEffect(() => {
    enteringKey.current = activityBarKey;
  });
  useEffect(() => {
    if (narrow) setOverlayOpen(kvStore.getString(enteringKey.current) === "true");
  }, [narrow]);

  const toggleLeftPane = () => {
    if (narrow) {
      setOverlayOpen(!overlayOpen);
      return;
    }
    const next = !expanded;
    setExpanded(next);
    kvStore.set(activityBarKey, next ? "true" : "false");
  };

  const setDockOpen = (open: boolean) => {
    if (open === dockOpen) return;
    setDockOpenState(open);
    if (bottomDock !== undefined && bottomDock.storageKey !== "") {
      storeDockOpen(bottomDock.storageKey, open);
    }
    bottomDock?.onOpenChange?.(open);
  };

  return { expanded, overlayOpen, setOverlayOpen, toggleLeftPane, dockOpen, setDockOpen };
}

/** Focuses `target` when `shown` turns false while the layout is still compact. */
export function useFocusReturn(
  shown: boolean,
  narrow: boolean,
  target: RefObject<HTMLElement | null>,
): void {
  const wasShown = useRef(shown);
  useEffect(() => {
    if (wasShown.current && !shown && narrow) target.current?.focus();
    wasShown.current = shown;
  }, [shown, narrow, target]);
}
