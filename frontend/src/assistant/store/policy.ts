import type { AiThread, HistoryPolicy } from "../types.ts";

// Which threads a history policy keeps in storage.

export const DEFAULT_HISTORY_POLICY: HistoryPolicy = { retentionDays: 30, maxThreads: 50 };

/** The widest policy a user can choose: what storage holds is kept until the real one is known. */
export const WIDEST_HISTORY_POLICY: HistoryPolicy = { retentionDays: 90, maxThreads: 200 };

const DAY_MS = 86_400_000;

/** A 0 in either field: nothing is kept in storage. */
export function keepsNothing(policy: HistoryPolicy): boolean {
  return policy.retentionDays === 0 || policy.maxThreads === 0;
}

function updatedMs(thread: AiThread): number {
  return Date.parse(thread.updatedAt);
}

/** The threads newest first by their last change; unparsable times last. */
export function newestFirst(threads: Iterable<AiThread>): AiThread[] {
  const time = (thread: AiThread) => {
    const ms = updatedMs(thread);
    return Number.isNaN(ms) ? -Infinity : ms;
  };
  return [...threads].sort((a, b) => time(b) - time(a));
}

/** The threads the policy keeps at the instant, newest first; a 0 policy keeps the map as it is. */
export function pruneThreads(
  threads: Record<string, AiThread>,
  policy: HistoryPolicy,
  nowMs: number,
): Record<string, AiThread> {
  if (keepsNothing(policy)) return threads;
  const cutOff = nowMs - policy.retentionDays * DAY_MS;
  const recent = Object.values(threads).filter((thread) => {
    const ms = updatedMs(thread);
    return !Number.isNaN(ms) && ms >= cutOff;
  });
  const kept = newestFirst(recent).slice(0, Math.max(0, policy.maxThreads));
  return Object.fromEntries(kept.map((thread) => [thread.id, thread]));
}
