import { afterEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../../host/kvStore.ts";
import { STORAGE_KEYS } from "../../host/storageKeys.ts";
import {
  loadRankedRecents,
  rankRecents,
  readGenerationHistory,
  readRecents,
  recentsToCommands,
  recordRecent,
  scoreRecent,
  type PaletteRecent,
} from "./recents.ts";

const DAY = 86_400_000;
const NOW = Date.UTC(2025, 5, 15, 12);
const RECENTS = STORAGE_KEYS.paletteRecents;
const HISTORY = STORAGE_KEYS.generationHistory;

function storeHistory(entries: unknown[]) {
  kvStore.set(HISTORY, { state: { generationHistory: entries, activeJobId: null }, version: 1 });
}

function historyEntry(jobId: string, count: number, format: string, location: string, age: number) {
  return {
    id: `h-${jobId}`,
    jobId,
    count,
    format,
    location,
    timestamp: new Date(NOW - age * DAY).toISOString(),
  };
}

function recent(id: string, changes: Partial<PaletteRecent> = {}): PaletteRecent {
  return {
    id,
    kind: "schema",
    label: id,
    route: `/learn?schema=${id}`,
    useCount: 1,
    lastUsed: NOW,
    ...changes,
  };
}

const storedIds = () => readRecents().map((item) => item.id);

afterEach(() => {
  kvStore.remove(RECENTS);
  kvStore.remove(HISTORY);
});

describe("ranked recents", () => {
  it("turns three history entries into population items scored by age", () => {
    storeHistory([
      historyEntry("j10", 250, "csv", "", 10),
      historyEntry("j1", 1000, "sql", "Ohio", 1),
      historyEntry("j3", 50, "json", "Texas", 3),
    ]);
    const items = loadRankedRecents(NOW);
    expect(items.map(({ id, label, route }) => [id, label, route])).toEqual([
      ["population-j1", `${(1000).toLocaleString()} patients · SQL · Ohio`, "/analytics/j1"],
      ["population-j3", "50 patients · JSON · Texas", "/analytics/j3"],
      ["population-j10", "250 patients · CSV", "/analytics/j10"],
    ]);
    expect(items.map((item) => scoreRecent(item, NOW))).toEqual([
      1 / (1 + 1 / 7),
      1 / (1 + 3 / 7),
      1 / (1 + 10 / 7),
    ]);
    expect(items.every((item) => item.kind === "population" && item.useCount === 1)).toBe(true);
  });

  it("drops candidates already stored and keeps stored items first on equal scores", () => {
    storeHistory([historyEntry("a", 10, "sql", "", 0), historyEntry("b", 20, "sql", "", 0)]);
    kvStore.set(RECENTS, [
      recent("population-a", { useCount: 3, lastUsed: NOW - 14 * DAY }),
      recent("crm"),
    ]);
    expect(loadRankedRecents(NOW).map((item) => item.id)).toEqual([
      "population-a", // 3 / (1 + 2) = 1, ties with the rest and was stored first
      "crm",
      "population-b",
    ]);
  });

  it("keeps the first 20 and counts the future as no age", () => {
    const stored = Array.from({ length: 25 }, (_, i) =>
      recent(`s${i}`, { lastUsed: NOW - i * DAY }),
    );
    expect(rankRecents(stored, [], NOW).map((item) => item.id)).toEqual(
      stored.slice(0, 20).map((item) => item.id),
    );
    expect(scoreRecent(recent("x", { useCount: 2, lastUsed: NOW + 5 * DAY }), NOW)).toBe(2);
  });

  it.each<[string, unknown]>([
    ["unreadable JSON", "{not json"],
    ["a number", 42],
    ["an object", { id: "crm" }],
    ["null", null],
  ])("reads stored %s as no recents", (_name, value) => {
    kvStore.set(RECENTS, value);
    expect(readRecents()).toEqual([]);
  });

  it("skips bad stored entries and repeated ids", () => {
    const good = recent("crm");
    kvStore.set(RECENTS, [
      null,
      "crm",
      { ...good, id: 7 },
      { ...good, kind: "table" },
      { ...good, useCount: 0 },
      { ...good, useCount: 1.5 },
      { ...good, lastUsed: "yesterday" },
      { ...good, route: undefined },
      good,
      { ...good, label: "again" },
    ]);
    expect(readRecents()).toEqual([good]);
  });

  it("reads junk history safely and dates an unparseable timestamp at 0", () => {
    for (const junk of ["{oops", [], { state: null }, { state: { generationHistory: {} } }]) {
      kvStore.set(HISTORY, junk);
      expect(readGenerationHistory()).toEqual([]);
    }
    storeHistory([
      { jobId: "", count: 1, format: "sql" },
      { jobId: "j", count: "many", format: "sql" },
      { jobId: "j", count: 5, format: "sql", location: null, timestamp: "not a date" },
    ]);
    expect(loadRankedRecents(NOW)).toEqual([
      {
        id: "population-j",
        kind: "population",
        label: "5 patients · SQL",
        route: "/analytics/j",
        useCount: 1,
        lastUsed: 0,
      },
    ]);
  });
});

describe("recordRecent", () => {
  it("stores a history item with one use, then counts again in place", () => {
    storeHistory([historyEntry("j1", 100, "sql", "", 2)]);
    const [item] = loadRankedRecents(NOW);
    recordRecent(item, NOW);
    expect(readRecents()).toEqual([{ ...item, useCount: 1, lastUsed: NOW }]);

    recordRecent(recent("crm"), NOW + 1);
    recordRecent({ ...item, label: "renamed" }, NOW + 2);
    expect(readRecents()).toEqual([
      recent("crm", { lastUsed: NOW + 1 }),
      { ...item, label: "renamed", useCount: 2, lastUsed: NOW + 2 },
    ]);
  });

  it("keeps 50 entries, dropping the last when a new one comes", () => {
    const fifty = Array.from({ length: 50 }, (_, i) => recent(`s${i}`));
    kvStore.set(RECENTS, fifty);
    recordRecent(recent("new"), NOW);
    const ids = storedIds();
    expect(ids).toHaveLength(50);
    expect(ids[0]).toBe("new");
    expect(ids.at(-1)).toBe("s48");
  });
});

describe("recentsToCommands", () => {
  it("makes symbol rows that record the use before navigating", () => {
    const navigate = vi.fn(() => {
      expect(readRecents()[0]).toMatchObject({ id: "population-j1", lastUsed: NOW + 9 });
    });
    const items = [recent("crm"), recent("population-j1", { kind: "population", route: "/a/j1" })];
    const commands = recentsToCommands(items, { navigate, now: () => NOW + 9 });
    expect(commands.map(({ id, hint, mode }) => [id, hint, mode])).toEqual([
      ["recent-crm", "Schema", "symbols"],
      ["recent-population-j1", "Population", "symbols"],
    ]);
    commands[1].onRun();
    expect(navigate).toHaveBeenCalledWith("/a/j1");
    expect(navigate).toHaveReturned();
  });
});
