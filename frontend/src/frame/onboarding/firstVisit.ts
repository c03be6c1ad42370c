import { useCallback, useEffect, useState } from "react";
import { kvStore } from "../../host/kvStore.ts";

export { CORVANE_FIRST_VISIT_KEY } from "../../shared/onboarding/tourRecord.ts";

const SEEN = "1";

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
  const [known, setKnown] = useState(false);
  const [seen, setSeen] = useState(() => visitRecorded(key));

  // Decided once the store file is read: a visit recorded only there still counts.
  useEffect(() => {
    let current = true;
    const settle = () => {
      if (!current) return;
      setSeen(visitRecorded(key));
      setKnown(true);
    };
    void kvStore.hydrate().then(settle, settle);
    return () => {
      current = false;
    };
  }, [key]);

  const markVisited = useCallback(() => {
    kvStore.set(key, SEEN);
    setSeen(true);
  }, [key]);

  return { firstVisit: known && !seen, markVisited };
}
