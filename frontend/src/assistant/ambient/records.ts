import { isRecord } from "../isRecord.ts";
import type { RuleRecord, SuggestionBudget, SuggestionLevel } from "./types.ts";

// Reading the stored ambient values: anything malformed reads as its default.

export const SESSION_TIER1_CAP = 3;
export const DAY_TIER1_CAP = 6;
export const TIER1_SPACING_MS = 900_000;
export const SEEN_TTL_MS = 7_776_000_000;
export const DISMISSAL_WINDOW_MS = 604_800_000;
export const AUTO_MUTE_MS = 2_592_000_000;

const isCount = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

export const utcDayKey = (now: number) => new Date(now).toISOString().slice(0, 10);

/** The budget at a page load: a fresh session allowance, the day's kept while the day lasts. */
export function initBudget(stored: unknown, now: number): SuggestionBudget {
  const dayKey = utcDayKey(now);
  const sameDay =
    isRecord(stored) &&
    stored.dayKey === dayKey &&
    isCount(stored.tier1RemainingDay) &&
    (stored.tier1LastRaisedAt === null || isCount(stored.tier1LastRaisedAt));
  return {
    dayKey,
    tier1RemainingSession: SESSION_TIER1_CAP,
    tier1RemainingDay: sameDay ? (stored.tier1RemainingDay as number) : DAY_TIER1_CAP,
    tier1LastRaisedAt: sameDay ? (stored.tier1LastRaisedAt as number | null) : null,
  };
}

export function readLevel(stored: unknown): SuggestionLevel {
  return stored === "silent" || stored === "standard" ? stored : "quiet";
}

export function readSeen(stored: unknown): Record<string, number> {
  if (!isRecord(stored)) return {};
  return Object.fromEntries(Object.entries(stored).filter(([, at]) => isCount(at))) as Record<
    string,
    number
  >;
}

export const ACTIVE_RULE: RuleRecord = { state: "active", recentDismissals: [] };

export function readRuleRecord(stored: unknown): RuleRecord {
  if (!isRecord(stored) || (stored.state !== "active" && stored.state !== "suppressed"))
    return ACTIVE_RULE;
  const record: RuleRecord = {
    state: stored.state,
    recentDismissals: Array.isArray(stored.recentDismissals)
      ? stored.recentDismissals.filter(isCount)
      : [],
  };
  if (isCount(stored.until)) record.until = stored.until;
  if (stored.reason === "auto" || stored.reason === "user") record.reason = stored.reason;
  return record;
}

export function isSuppressed(record: RuleRecord, now: number): boolean {
  return record.state === "suppressed" && (record.until === undefined || record.until > now);
}

/** The record after a dismissal at `now`; a second one within the window mutes the rule. */
export function afterDismissal(record: RuleRecord, now: number): RuleRecord {
  const recentDismissals = [...record.recentDismissals, now].filter(
    (at) => now - at < DISMISSAL_WINDOW_MS,
  );
  // A lapsed automatic mute counts as active again, so that the rule can be muted once more.
  const active = !isSuppressed(record, now);
  if (active && recentDismissals.length >= 2)
    return { state: "suppressed", recentDismissals, until: now + AUTO_MUTE_MS, reason: "auto" };
  return { ...record, recentDismissals };
}
