import { useEffect, useRef } from "react";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { DockRecord } from "../frame/types.ts";

export const RUN_OUTPUT_TAB_ID = "run-output";
const DEFAULT_DOCK_HEIGHT = 240;

/** The dock record that opens the dock, keeping the stored tab and height when they are usable. */
export function openDockRecord(stored: unknown): DockRecord {
  const record: Partial<DockRecord> =
    typeof stored === "object" && stored !== null ? (stored as Partial<DockRecord>) : {};
  return {
    open: true,
    activeTabId: typeof record.activeTabId === "string" ? record.activeTabId : RUN_OUTPUT_TAB_ID,
    height: typeof record.height === "number" ? record.height : DEFAULT_DOCK_HEIGHT,
  };
}

function writeOpenDock(): void {
  try {
    const key = STORAGE_KEYS.bottomDock;
    kvStore.set(key, openDockRecord(kvStore.getJSON(key)));
  } catch {
    // The dock simply stays as it was.
  }
}

function isJobId(jobId: string | null): jobId is string {
  return jobId !== null && jobId !== "";
}

/**
 * Stores an open dock when a job starts: the first job id set since mount or since the id was
 * cleared. A job kept from an earlier run is not new, and switching from one job straight to
 * another writes nothing. The running frame read its record at mount, so the open dock shows on
 * the next load.
 */
export function useDockForJob(): void {
  const seen = useRef(false);
  useEffect(() => {
    const follow = (jobId: string | null) => {
      if (!isJobId(jobId)) {
        seen.current = false;
      } else if (!seen.current) {
        seen.current = true;
        writeOpenDock();
      }
    };
    seen.current = isJobId(useCorvaneStore.getState().activeJobId);
    return useCorvaneStore.subscribe((state, previous) => {
      if (state.activeJobId !== previous.activeJobId) follow(state.activeJobId);
    });
  }, []);
}
