// Marks for history entries whose job the Bridge can no longer give, shared by the history lists.
import { useCallback, useEffect, useState } from "react";
import { getProgress } from "./api.ts";
import { isUnknownJob } from "./generate/jobAnswers.ts";
import type { GenerationHistoryEntry } from "../shared/population/store.ts";

export const UNAVAILABLE_TEXT = "No longer available";

/** The entries marked unavailable, by entry id, and the action that marks one; kept while shown. */
export function useUnavailableMarks(): [ReadonlySet<string>, (entryId: string) => void] {
  const [marked, setMarked] = useState<ReadonlySet<string>>(() => new Set());
  const mark = useCallback(
    (entryId: string) =>
      setMarked((shown) => (shown.has(entryId) ? shown : new Set(shown).add(entryId))),
    [],
  );
  return [marked, mark];
}

/** Asks the Bridge about each entry's job once and marks those it does not know. */
export function useUnknownJobMarks(
  entries: readonly GenerationHistoryEntry[],
): ReadonlySet<string> {
  const [marked, mark] = useUnavailableMarks();
  useEffect(() => {
    let shown = true;
    for (const entry of entries) {
      void getProgress(entry.jobId).then((result) => {
        if (shown && isUnknownJob(result)) mark(entry.id);
      });
    }
    return () => {
      shown = false;
    };
  }, [entries, mark]);
  return marked;
}

export function UnavailableNote() {
  return <span className="text-desktop-xs text-text-tertiary">{UNAVAILABLE_TEXT}</span>;
}
