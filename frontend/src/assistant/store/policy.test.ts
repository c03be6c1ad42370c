import { describe, expect, it } from "vitest";
import { pruneThreads } from "./policy.ts";
import { DAY_MS, START_MS, thread } from "./testSupport.ts";

const map = (...threads: ReturnType<typeof thread>[]) =>
  Object.fromEntries(threads.map((each) => [each.id, each]));

describe("pruneThreads", () => {
  const fresh = thread("fresh", 1);
  const old = thread("old", 31);
  const archived = thread("archived", 2, { archived: true });
  const broken = thread("broken", 0, { updatedAt: "yesterday" });
  const all = map(fresh, old, archived, broken);

  const cases: [string, { retentionDays: number; maxThreads: number }, string[]][] = [
    [
      "30 days drop the 31-day-old and the unparsable",
      { retentionDays: 30, maxThreads: 50 },
      ["fresh", "archived"],
    ],
    ["the limit keeps the newest", { retentionDays: 90, maxThreads: 1 }, ["fresh"]],
    ["a negative limit keeps none", { retentionDays: 90, maxThreads: -1 }, []],
    [
      "0 days keep the map unchanged",
      { retentionDays: 0, maxThreads: 50 },
      ["fresh", "old", "archived", "broken"],
    ],
    [
      "0 threads keep the map unchanged",
      { retentionDays: 30, maxThreads: 0 },
      ["fresh", "old", "archived", "broken"],
    ],
  ];
  it.each(cases)("%s", (_name, policy, kept) => {
    expect(Object.keys(pruneThreads(all, policy, START_MS))).toEqual(kept);
  });

  it("keeps a thread exactly at the cut-off", () => {
    const edge = thread("edge", 0, { updatedAt: new Date(START_MS - 30 * DAY_MS).toISOString() });
    expect(
      Object.keys(pruneThreads(map(edge), { retentionDays: 30, maxThreads: 50 }, START_MS)),
    ).toEqual(["edge"]);
  });
});
