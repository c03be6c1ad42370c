import { useEffect } from "react";
import { useSelectionStore } from "./selectionStore.ts";

export type PaneFields = Record<string, unknown>;

function valueKey(fields: PaneFields | null): string | null {
  if (fields === null) return null;
  try {
    return JSON.stringify(fields);
  } catch {
    return null;
  }
}

/**
 * Publishes the page's selection under `key` while the caller is mounted (with `kind` = `key`),
 * again whenever its fields change by value; null, and leaving the page, clear it.
 */
export function usePaneSelection(key: string, fields: PaneFields | null): void {
  const value = valueKey(fields);

  useEffect(() => {
    const store = useSelectionStore.getState();
    if (value === null) store.clearPaneSelection(key);
    else store.setPaneSelection(key, { ...(JSON.parse(value) as PaneFields), kind: key });
  }, [key, value]);

  useEffect(() => () => useSelectionStore.getState().clearPaneSelection(key), [key]);
}
