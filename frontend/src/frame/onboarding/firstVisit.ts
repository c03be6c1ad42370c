import { useCallback, useEffect, useState } from "react";
import { kvStore } from "../../host/kvStore.ts";

export { CORVANE_FIRST_VISIT_KEY } from "./tourRecord.ts";

const SEEN = "1";

let hydration: Promise<void> | null = null;

// The store answers at once to every hydration request after the first one; asking during the
// first render makes ours the request that waits for the store file.
function storeHydrated(): Promise<void> {
  hydration ??= kvStore.hydrate().catch(() => {});
  return hydration;
}

/** Whether the visit under `key` was recorded: only the exact text "1" counts. */
export function visitRecorded(key: string): boolean {
  return kvStore.getString(key) === SEEN;
}

export interface FirstVisit {
  /** True once the store is read and holds no record of a visit. */
  firstVisit: boolean;
  markVisited: () => void;
}

export function useFirstVisit(key: string): FirstVisit {
  const [hydrated] = useState(storeHydrated);
  const [known, setKnown] = useState(false);
  const [seen, setSeen] = useState(() => visitRecorded(key));

  useEffect(() => {
    let current = true;
    void hydrated.then(() => {
      if (!current) return;
      setSeen(visitRecorded(key));
      setKnown(true);
    });
    return () => {
      current = false;
    };
  }, [hydrated, key]);

  const markVisited = useCallback(() => {
    kvStore.set(key, SEEN);
    setSeen(true);
  }, [key]);

  return { firstVisit: known && !seen, markVisited };
}
