import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import { useDockForJob } from "./dockForJob.ts";

const KEY = STORAGE_KEYS.bottomDock;

function dockWrites(spy: { mock: { calls: unknown[][] } }) {
  return spy.mock.calls.filter(([key]) => key === KEY).map(([, value]) => value);
}

beforeEach(() => {
  kvStore.remove(KEY);
  useCorvaneStore.setState({ activeJobId: null });
});

afterEach(() => {
  vi.restoreAllMocks();
  kvStore.remove(KEY);
});

const OPEN_DEFAULT = { open: true, activeTabId: "run-output", height: 240 };

describe("useDockForJob", () => {
  it.each([
    { name: "first job after mount", atMount: null, then: ["a"], writes: 1 },
    { name: "job already set at mount", atMount: "a", then: [], writes: 0 },
    { name: "kept job cleared, then a new job", atMount: "a", then: [null, "b"], writes: 1 },
    { name: "kept job replaced by another", atMount: "a", then: ["b"], writes: 0 },
    { name: "second job while the first is set", atMount: null, then: ["a", "b"], writes: 1 },
    { name: "cleared, then a new job", atMount: null, then: ["a", null, "b"], writes: 2 },
    { name: "no job at all", atMount: null, then: [null], writes: 0 },
  ])("$name writes the open dock $writes time(s)", ({ atMount, then, writes }) => {
    useCorvaneStore.setState({ activeJobId: atMount });
    const spy = vi.spyOn(kvStore, "set");
    renderHook(() => useDockForJob());
    for (const jobId of then) act(() => useCorvaneStore.setState({ activeJobId: jobId }));
    expect(dockWrites(spy)).toEqual(Array(writes).fill(OPEN_DEFAULT));
  });

  it.each([
    ["keeps a stored tab and height", { open: false, activeTabId: "x", height: 300 }, "x", 300],
    ["replaces unusable ones", { open: false, activeTabId: 4, height: "tall" }, "run-output", 240],
    ["reads unreadable JSON as none", "{open", "run-output", 240],
  ])("%s", (_name, stored, activeTabId, height) => {
    kvStore.set(KEY, stored);
    renderHook(() => useDockForJob());
    act(() => useCorvaneStore.setState({ activeJobId: "job-1" }));
    expect(kvStore.getJSON(KEY)).toEqual({ open: true, activeTabId, height });
  });

  it("ignores a failing write", () => {
    vi.spyOn(kvStore, "set").mockImplementation(() => {
      throw new Error("quota");
    });
    renderHook(() => useDockForJob());
    expect(() => act(() => useCorvaneStore.setState({ activeJobId: "job-1" }))).not.toThrow();
  });
});
