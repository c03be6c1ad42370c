import { useCallback, useEffect, useRef, useState } from "react";
import {
  listLibrary,
  useLibrarySchema as applyLibrarySchema,
  type BridgeResult,
} from "../populations/api.ts";
import { useCorvaneStore } from "../populations/store.ts";
import type { LibrarySchema } from "../populations/types.ts";
import { StatusContextChip } from "./titlebar/StatusContextChip.tsx";
import type { StatusChipOption } from "./types.ts";

function toOptions(result: BridgeResult<LibrarySchema[]>): StatusChipOption[] {
  if (!result.success || !Array.isArray(result.data)) return [];
  return result.data.map((entry) => ({ id: entry.name, label: entry.displayName }));
}

/** Applies a library schema; a failed answer changes nothing. */
async function chooseSchema(name: string): Promise<void> {
  const result = await applyLibrarySchema(name);
  if (!result.success || result.data === undefined || result.data === null) return;
  const store = useCorvaneStore.getState();
  store.setSchema(result.data);
  store.setConnected(true);
  store.setActiveSchemaName(name);
}

/** The status bar's schema switcher, listing the Bridge's schema library. */
export function SchemaStatusChip() {
  const [options, setOptions] = useState<StatusChipOption[]>([]);
  const activeSchemaName = useCorvaneStore((s) => s.activeSchemaName);
  // One listing per mount, also when the effect runs twice in development.
  const listing = useRef<Promise<BridgeResult<LibrarySchema[]>> | null>(null);

  useEffect(() => {
    let mounted = true;
    listing.current ??= listLibrary();
    void listing.current.then((result) => {
      if (mounted) setOptions(toOptions(result));
    });
    return () => {
      mounted = false;
    };
  }, []);

  const onSelect = useCallback((name: string) => void chooseSchema(name), []);

  return (
    <StatusContextChip
      kind="Schema"
      activeId={activeSchemaName ?? undefined}
      options={options}
      onSelect={onSelect}
      ariaLabel="Switch schema"
      placeholder="No schema"
      triggerTestId="schema-status-chip"
      menuTestId="schema-status-menu"
    />
  );
}
