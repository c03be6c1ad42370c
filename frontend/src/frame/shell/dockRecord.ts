import { kvStore } from "../../host/kvStore.ts";
import type { DockRecord } from "../types.ts";

type LooseRecord = Record<string, unknown>;

function isObject(value: unknown): value is LooseRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function storedObject(key: string): LooseRecord | null {
  const value: unknown = kvStore.getJSON(key);
  return isObject(value) ? value : null;
}

/** The stored record when complete: a boolean `open`, a text `activeTabId`, a number `height`. */
export function readDockRecord(key: string): DockRecord | null {
  const stored = storedObject(key);
  if (stored === null) return null;
  const { open, activeTabId, height } = stored;
  if (typeof open !== "boolean" || typeof activeTabId !== "string") return null;
  if (typeof height !== "number" || !Number.isFinite(height)) return null;
  return { open, activeTabId, height };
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
