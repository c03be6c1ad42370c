import { useCallback, useEffect, useRef, useState } from "react";
import {
  listLibrary,
  useLibrarySchema as applyLibrarySchema,
  type BridgeResult,
} from "../populations/api.ts";
import { followBridgeSchema } from "../populations/schema/followBridgeSchema.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { LibrarySchema } from "../shared/population/types.ts";
import { bridgeCase } from "../frame/shell/bridgeCase.ts";
import { StatusContextChip } from "../frame/titlebar/StatusContextChip.tsx";
import type { BridgeStatusWord, StatusChipOption } from "../frame/types.ts";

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

/** How many times the Bridge has come back online after being offline, since mount. */
function useComebacks(status: BridgeStatusWord | undefined): number {
  const [comebacks, setComebacks] = useState(0);
  const wasOffline = useRef(false);
  useEffect(() => {
    if (status === undefined) return;
    const shown = bridgeCase(status);
    if (shown === "offline") wasOffline.current = true;
    if (shown === "online" && wasOffline.current) {
      wasOffline.current = false;
      setComebacks((count) => count + 1);
    }
  }, [status]);
  return comebacks;
}

export interface SchemaStatusChipProps {
  /** The window's Bridge status: when the Bridge comes back, the chip and the schema follow it. */
  bridgeStatus?: BridgeStatusWord;
}

/** The status bar's schema switcher, listing the Bridge's schema library. */
export function SchemaStatusChip({ bridgeStatus }: SchemaStatusChipProps) {
  const [options, setOptions] = useState<StatusChipOption[]>([]);
  const activeSchemaName = useCorvaneStore((s) => s.activeSchemaName);
  const comebacks = useComebacks(bridgeStatus);
  // One listing per mount and per comeback, also when the effect runs twice in development.
  const listing = useRef<{ round: number; answer: Promise<BridgeResult<LibrarySchema[]>> } | null>(
    null,
  );

  useEffect(() => {
    let mounted = true;
    if (listing.current?.round !== comebacks) {
      listing.current = { round: comebacks, answer: listLibrary() };
      if (comebacks > 0) void followBridgeSchema();
    }
    void listing.current.answer.then((result) => {
      if (mounted) setOptions(toOptions(result));
    });
    return () => {
      mounted = false;
    };
  }, [comebacks]);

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
