import type { AiThread } from "../types.ts";
import type { StoreClock } from "./clock.ts";
import { newThread } from "./messages.ts";
import { newestFirst, pruneThreads, WIDEST_HISTORY_POLICY } from "./policy.ts";
import { readThread, readThreadMap } from "./storedThreads.ts";
import type { StoredRows } from "./threadDatabase.ts";

// The threads the store starts with. Until the user's policy is known only the widest policy
// prunes, so no conversation a wider policy keeps is lost. Nothing is written here.

export interface StartingThreads {
  threads: Record<string, AiThread>;
  activeThreadId: string;
}

function rowValue(value: unknown): unknown {
  if (typeof value !== "string") return value;
  try {
    return JSON.parse(value);
  } catch {
    return undefined;
  }
}

/** The readable threads of a stored thread map, pruned by the widest policy. */
export function readMap(value: unknown, nowMs: number): Record<string, AiThread> {
  return pruneThreads(readThreadMap(value), WIDEST_HISTORY_POLICY, nowMs);
}

/**
 * The readable threads of the rows, pruned by the widest policy. `onRow` hears each thread read
 * from a row's text with that text, which is what the database holds for it.
 */
export function readRows(
  rows: StoredRows,
  nowMs: number,
  onRow?: (thread: AiThread, json: string) => void,
): Record<string, AiThread> {
  const threads: Record<string, AiThread> = {};
  for (const [, value] of rows.threads) {
    const thread = readThread(rowValue(value));
    if (thread === undefined) continue;
    threads[thread.id] = thread;
    if (typeof value === "string") onRow?.(thread, value);
  }
  return pruneThreads(threads, WIDEST_HISTORY_POLICY, nowMs);
}

/** The threads of both maps; where both hold a thread, its later change. */
export function mergeThreads(
  first: Record<string, AiThread>,
  second: Record<string, AiThread>,
): Record<string, AiThread> {
  const merged = { ...first };
  for (const thread of Object.values(second)) {
    const held = merged[thread.id];
    if (held === undefined || newestFirst([held, thread])[0] === thread) merged[thread.id] = thread;
  }
  return merged;
}

/** The stored active id when that thread exists, else the newest thread's id. */
export function activeOf(threads: Record<string, AiThread>, storedActive: unknown) {
  if (typeof storedActive === "string" && threads[storedActive] !== undefined) return storedActive;
  return newestFirst(Object.values(threads))[0]?.id;
}

/** The stored threads and the active one; one new thread when none is stored. */
export function startingThreads(
  threads: Record<string, AiThread>,
  storedActive: unknown,
  clock: StoreClock,
): StartingThreads {
  const activeThreadId = activeOf(threads, storedActive);
  if (activeThreadId !== undefined) return { threads, activeThreadId };
  const thread = newThread(clock, "ask");
  return { threads: { [thread.id]: thread }, activeThreadId: thread.id };
}
