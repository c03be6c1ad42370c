import { useEffect, useRef } from "react";
import { useCorvaneStore } from "../../shared/population/store.ts";

/** Calls `onLost` whenever the store's schema goes from one to none (the Bridge holds none). */
export function useSchemaLost(onLost: () => void): void {
  const schema = useCorvaneStore((s) => s.schema);
  const had = useRef(schema !== null);
  const latest = useRef(onLost);
  useEffect(() => {
    latest.current = onLost;
  });
  useEffect(() => {
    if (schema === null && had.current) latest.current();
    had.current = schema !== null;
  }, [schema]);
}
