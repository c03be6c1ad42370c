import type { AiThread } from "../types.ts";
import type { StoreClock } from "./clock.ts";
import { newThread } from "./messages.ts";
import { newestFirst, pruneThreads, WIDEST_HISTORY_POLICY } from "./policy.ts";
import type { JsonStorage, StoreKeys } from "./storage.ts";
import { readThreadMap } from "./storedThreads.ts";

// The threads the store starts with. Until the user's policy is known only the widest policy
// prunes, so no conversation a wider policy keeps is lost. Nothing is written here.

export function loadThreads(storage: JsonStorage, keys: StoreKeys, clock: StoreClock) {
  const stored = readThreadMap(storage.read(keys.threads));
  const threads: Record<string, AiThread> = pruneThreads(
    stored,
    WIDEST_HISTORY_POLICY,
    clock.nowMs(),
  );
  const activeId = storage.read(keys.active);
  if (typeof activeId === "string" && threads[activeId] !== undefined) {
    return { threads, activeThreadId: activeId };
  }
  const newest = newestFirst(Object.values(threads))[0];
  if (newest !== undefined) return { threads, activeThreadId: newest.id };
  const thread = newThread(clock, "ask");
  return { threads: { [thread.id]: thread }, activeThreadId: thread.id };
}
