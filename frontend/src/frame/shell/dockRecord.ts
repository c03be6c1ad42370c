import { kvStore } from "../../host/kvStore.ts";
import { jsonObjectSchema } from "../../bridge/shape.ts";
import { z } from "../../kit/zod.ts";
import type { DockRecord } from "../types.ts";

type LooseRecord = Record<string, unknown>;

const dockRecordSchema = z.object({
  open: z.boolean(),
  activeTabId: z.string(),
  height: z.number(),
});

function storedObject(key: string): LooseRecord | null {
  const stored = jsonObjectSchema.safeParse(kvStore.getJSON(key));
  return stored.success ? stored.data : null;
}

/** The stored record when complete: a boolean `open`, a text `activeTabId`, a number `height`. */
export function readDockRecord(key: string): DockRecord | null {
  const stored = dockRecordSchema.safeParse(kvStore.getJSON(key));
  return stored.success ? stored.data : null;
}

/**
 * The open state the frame takes from the stored record: a boolean `collapsed` member as it is,
 * else a boolean `open`; nothing for anything else.
 */
export function readStoredDockOpen(key: string): boolean | undefined {
  const stored = storedObject(key);
  if (stored === null) return undefined;
  if (typeof stored.collapsed === "boolean") return stored.collapsed;
  if (typeof stored.open === "boolean") return stored.open;
  return undefined;
}

/** Sets `open` in the stored record (an empty one when none is stored) and writes it back. */
export function storeDockOpen(key: string, open: boolean): void {
  kvStore.set(key, { ...(storedObject(key) ?? {}), open });
}

export function storeDockRecord(key: string, record: DockRecord): void {
  kvStore.set(key, record);
}
