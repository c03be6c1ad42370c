import { Database, History } from "lucide-react";
import { createElement } from "react";
import { analyticsPath } from "../../shared/paths.ts";
import { kvStore } from "../../host/kvStore.ts";
import { countOf } from "../../kit/numbers.ts";
import { STORAGE_KEYS } from "../../host/storageKeys.ts";
import { z } from "../../kit/zod.ts";
import type { PaletteCommand } from "./paletteQuery.ts";

export type PaletteRecentKind = "schema" | "population";

export interface PaletteRecent {
  id: string;
  kind: PaletteRecentKind;
  label: string;
  route: string;
  /** At least 1. */
  useCount: number;
  /** Milliseconds since the Unix epoch. */
  lastUsed: number;
}

export const RECENTS_STORED_LIMIT = 50;
export const RECENTS_SHOWN_LIMIT = 20;
const DAY_MS = 86_400_000;

/** A generation history entry as far as the recents read it. */
export interface HistoryCandidateSource {
  jobId: string;
  count: number;
  format: string;
  location?: string;
  timestamp?: string;
}

const recentSchema = z.object({
  id: z.string(),
  kind: z.enum(["schema", "population"]),
  label: z.string(),
  route: z.string(),
  useCount: z.int().check(z.minimum(1)),
  lastUsed: z.number(),
});

function asRecent(value: unknown): PaletteRecent | null {
  const parsed = recentSchema.safeParse(value);
  return parsed.success ? parsed.data : null;
}

function uniqueById<T extends { id: string }>(items: T[], taken = new Set<string>()): T[] {
  return items.filter((item) => {
    if (taken.has(item.id)) return false;
    taken.add(item.id);
    return true;
  });
}

/** The stored recents, newest insertions first; an absent or unreadable value is no list. */
export function readRecents(): PaletteRecent[] {
  const stored = kvStore.getJSON(STORAGE_KEYS.paletteRecents);
  if (!Array.isArray(stored)) return [];
  return uniqueById(stored.map(asRecent).filter((item) => item !== null));
}

const textOrNone = z.catch(z.optional(z.string()), undefined);
const historyEntrySchema = z.object({
  jobId: z.string().check(z.minLength(1)),
  count: z.number(),
  format: z.string(),
  location: textOrNone,
  timestamp: textOrNone,
});
const historyRecordSchema = z.object({
  state: z.object({ generationHistory: z.array(z.unknown()) }),
});

function asHistoryEntry(value: unknown): HistoryCandidateSource | null {
  const parsed = historyEntrySchema.safeParse(value);
  return parsed.success ? parsed.data : null;
}

/** The persisted generation history (the application store's record), newest first. */
export function readGenerationHistory(): HistoryCandidateSource[] {
  const stored = historyRecordSchema.safeParse(kvStore.getJSON(STORAGE_KEYS.generationHistory));
  if (!stored.success) return [];
  return stored.data.state.generationHistory.map(asHistoryEntry).filter((entry) => entry !== null);
}

function parsedTime(timestamp: string | undefined): number {
  const time = timestamp === undefined ? NaN : new Date(timestamp).getTime();
  return Number.isFinite(time) ? time : 0;
}

/** History entries as population recents, leaving out those already stored. */
export function recentCandidates(
  history: readonly HistoryCandidateSource[],
  stored: readonly PaletteRecent[],
): PaletteRecent[] {
  const candidates = history.map((entry): PaletteRecent => ({
    id: `population-${entry.jobId}`,
    kind: "population",
    label:
      `${countOf(entry.count, "patient")} · ${entry.format.toUpperCase()}` +
      (entry.location ? ` · ${entry.location}` : ""),
    route: analyticsPath(entry.jobId),
    useCount: 1,
    lastUsed: parsedTime(entry.timestamp),
  }));
  return uniqueById(candidates, new Set(stored.map((item) => item.id)));
}

/** Uses divided by (1 + age in weeks). */
export function scoreRecent(item: PaletteRecent, now: number): number {
  const ageDays = Math.max(0, now - item.lastUsed) / DAY_MS;
  return item.useCount / (1 + ageDays / 7);
}

/** Highest score first; ties keep stored items, then candidates, each in their order. */
export function rankRecents(
  stored: readonly PaletteRecent[],
  candidates: readonly PaletteRecent[],
  now: number,
): PaletteRecent[] {
  return [...stored, ...candidates]
    .map((item) => ({ item, score: scoreRecent(item, now) }))
    .sort((a, b) => b.score - a.score)
    .slice(0, RECENTS_SHOWN_LIMIT)
    .map(({ item }) => item);
}

/** The ranked recents from the stored list and the persisted generation history. */
export function loadRankedRecents(now: number): PaletteRecent[] {
  const stored = readRecents();
  return rankRecents(stored, recentCandidates(readGenerationHistory(), stored), now);
}

/** Counts a use: merged in place when known, else put first; keeps the first 50. */
export function recordRecent(item: PaletteRecent, now: number): void {
  const list = readRecents();
  const index = list.findIndex((entry) => entry.id === item.id);
  if (index >= 0) {
    const known = list[index];
    list[index] = { ...known, ...item, useCount: known.useCount + 1, lastUsed: now };
  } else {
    list.unshift({ ...item, useCount: 1, lastUsed: now });
  }
  kvStore.set(STORAGE_KEYS.paletteRecents, list.slice(0, RECENTS_STORED_LIMIT));
}

export interface RecentCommandDeps {
  navigate: (route: string) => void;
  now: () => number;
}

/** Ranked recents as palette rows of the symbols mode. */
export function recentsToCommands(
  items: readonly PaletteRecent[],
  { navigate, now }: RecentCommandDeps,
): PaletteCommand[] {
  return items.map((item) => ({
    id: `recent-${item.id}`,
    label: item.label,
    hint: item.kind === "schema" ? "Schema" : "Population",
    icon: createElement(item.kind === "schema" ? Database : History, { "aria-hidden": true }),
    mode: "symbols",
    onRun: () => {
      recordRecent(item, now());
      navigate(item.route);
    },
  }));
}
