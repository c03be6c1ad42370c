import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { GenerationHistoryEntry } from "./store.ts";

const KEY = "aldrem:corvane:generation-history";

// A fresh page: the store and kvStore are rebuilt from local storage.
async function loadPage() {
  vi.resetModules();
  return (await import("./store.ts")).useCorvaneStore;
}

function entry(n: number): GenerationHistoryEntry {
  return {
    id: `id-${n}`,
    count: n,
    format: "csv",
    location: "",
    timestamp: `2025-01-01T00:00:${String(n).padStart(2, "0")}.000Z`,
    jobId: `job-${n}`,
  };
}

beforeEach(() => {
  localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe("useCorvaneStore", () => {
  it("keeps the 20 newest history entries, newest first, across a reload", async () => {
    const store = await loadPage();
    for (let n = 1; n <= 21; n += 1) store.getState().addToHistory(entry(n));
    store.getState().setActiveJobId("job-21");
    const history = store.getState().generationHistory;
    expect(history.map((e) => e.count)).toEqual(Array.from({ length: 20 }, (_, i) => 21 - i));

    const reloaded = await loadPage();
    expect(reloaded.getState().generationHistory).toEqual(history);
    expect(reloaded.getState().activeJobId).toBe("job-21");
  });

  it("persists only the history and the current job, also when another field changes", async () => {
    const store = await loadPage();
    store.getState().addToHistory(entry(1));
    store.getState().setConnection("Host=db;Password=secret", "postgres");
    store.getState().updateGenerationConfig({ count: 5 });

    expect(localStorage.getItem(KEY)).toBe(
      JSON.stringify({
        state: { generationHistory: [entry(1)], activeJobId: null, activeJobRequest: null },
        version: 1,
      }),
    );
    expect(store.getState().generationConfig).toEqual({ count: 5, format: "sql" });

    const reloaded = await loadPage();
    expect(reloaded.getState()).toMatchObject({ connectionString: "", provider: "postgres" });
  });

  it("keeps a started job with what it was started with across a reload", async () => {
    const store = await loadPage();
    store.getState().setActiveJob("job-9", { count: 250, format: "csv", geographicFocus: "Ohio" });
    const reloaded = await loadPage();
    expect(reloaded.getState()).toMatchObject({
      activeJobId: "job-9",
      activeJobRequest: { count: 250, format: "csv", geographicFocus: "Ohio" },
    });
    reloaded.getState().setActiveJobId("job-10");
    expect(reloaded.getState().activeJobRequest).toBeNull();
  });

  it.each([
    ["version 1", 1, true],
    ["no numeric version", "1", true],
    ["another version", 2, false],
  ])("reads a stored form with %s: merged %s", async (_name, version, merged) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    localStorage.setItem(
      KEY,
      JSON.stringify({ state: { generationHistory: [entry(3)], activeJobId: "job-3" }, version }),
    );
    const state = (await loadPage()).getState();
    expect(state.activeJobId).toBe(merged ? "job-3" : null);
    expect(state.generationHistory).toEqual(merged ? [entry(3)] : []);
    expect(error).toHaveBeenCalledTimes(merged ? 0 : 1);
  });

  it.each<[string, string | null, boolean]>([
    ["cleared", null, false],
    ["replaced by another job", "job-2", false],
    ["set again", "job-1", true],
  ])("keeps the job's progress only while that job stays active: %s", async (_n, next, kept) => {
    const store = await loadPage();
    const running = {
      status: "running",
      progressPercent: 17,
      generatedCount: 88,
      totalCount: 500,
      validationErrorCount: 0,
    };
    store.getState().setActiveJobId("job-1");
    store.getState().setJobProgress(running);
    store.getState().setActiveJobId(next);
    expect(store.getState().jobProgress).toEqual(kept ? running : null);
  });

  it("starts empty from a stored form that does not parse", async () => {
    localStorage.setItem(KEY, "{broken");
    const state = (await loadPage()).getState();
    expect(state.generationHistory).toEqual([]);
    expect(state.activeJobId).toBeNull();
  });
});
