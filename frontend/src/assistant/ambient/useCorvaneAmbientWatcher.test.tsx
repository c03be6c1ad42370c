import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { clearSeedDryRunSignal, reportSeedDryRun } from "../../shared/ambient/ambientSignals.ts";
import { useCopilotUiStore } from "../copilot/copilotUiStore.ts";
import { useAmbientSignals } from "../../shared/ambient/signals.ts";
import { corvaneSuggestionStore } from "./suggestionStore.ts";
import { useCorvaneAmbientWatcher } from "./useCorvaneAmbientWatcher.ts";

const progress = (status: string): JobProgress => ({
  status,
  progressPercent: 100,
  generatedCount: 1,
  totalCount: 1,
  validationErrorCount: 0,
});
const entry = (jobId: string, schemaName?: string) => ({
  id: jobId,
  count: 1,
  format: "csv" as const,
  location: "",
  timestamp: "2026-03-01T10:00:00Z",
  jobId,
  schemaName,
});
const check = (passed: boolean, violationCount: number) => ({
  constraintName: "fk",
  fromTable: "a",
  toTable: "b",
  passed,
  violationCount,
});

const visible = () => corvaneSuggestionStore().getState().visibleSuggestions;

function watch(start: string, bridgeOffline = false) {
  const wrapper = ({ children }: { children: ReactNode }) => (
    <MemoryRouter initialEntries={[start]}>{children}</MemoryRouter>
  );
  const view = renderHook(
    (props: { offline: boolean }) => {
      useCorvaneAmbientWatcher({ bridgeOffline: props.offline });
      return useNavigate();
    },
    { wrapper, initialProps: { offline: bridgeOffline } },
  );
  // Findings reach the store after the key-value store's reading: each step waits for it.
  const go = (route: string) => act(async () => void view.result.current(route));
  return { ...view, go };
}

beforeEach(() => {
  useCorvaneStore.setState({
    activeJobId: "7",
    jobProgress: null,
    generationHistory: [entry("6", "crm")],
    activeSchemaName: "crm",
  });
  useCopilotUiStore.setState({ open: false });
  corvaneSuggestionStore().setState({ visibleSuggestions: [] });
});
afterEach(() => {
  clearSeedDryRunSignal();
  vi.restoreAllMocks();
});

describe("useCorvaneAmbientWatcher", () => {
  it("suggests a failed job once on leaving /generate, and not again once dismissed", async () => {
    useCorvaneStore.setState({ jobProgress: progress("failed") });
    const view = watch("/generate");
    await act(async () => {});
    expect(visible()).toEqual([]);
    await view.go("/schema");
    expect(visible()).toMatchObject([
      { fingerprint: "c133f9bd", text: "Job 7 failed — explain what went wrong?" },
    ]);
    await view.go("/generate");
    await view.go("/export");
    expect(visible()).toHaveLength(1);
    act(() => corvaneSuggestionStore().getState().dismiss("c133f9bd"));
    await view.go("/generate");
    await view.go("/schema");
    expect(visible()).toEqual([]);
  });

  it("raises nothing at start or when a job ends; a schema change on opening the copilot", async () => {
    useCorvaneStore.setState({ activeSchemaName: "sales", jobProgress: progress("running") });
    watch("/schema");
    await act(async () =>
      useCorvaneStore.setState({ activeJobId: "8", jobProgress: progress("failed") }),
    );
    expect(visible()).toEqual([]);
    await act(async () => useCopilotUiStore.setState({ open: true }));
    expect(visible().map((s) => s.ruleId)).toEqual(["WATCH-F04"]);
  });

  it("tells the interruption check while the Bridge is offline", () => {
    const view = watch("/schema", true);
    expect(useAmbientSignals.getState().bridgeOffline).toBe(true);
    view.rerender({ offline: false });
    expect(useAmbientSignals.getState().bridgeOffline).toBe(false);
  });

  it("suggests each new dry run with FK violations, and nothing after a seed", async () => {
    const now = vi.spyOn(Date, "now").mockReturnValue(1000);
    reportSeedDryRun("7", [check(false, 2), check(true, 0), check(false, 3)]);
    expect(useAmbientSignals.getState().seedDryRun).toEqual({
      evidenceId: "dryrun:7:1000",
      jobId: "7",
      violationCount: 5,
      passed: false,
    });
    const view = watch("/seed");
    await view.go("/schema");
    const first = visible()[0]!;
    expect(first.text).toBe("The seed dry-run found 5 FK violations — review before seeding.");
    act(() => corvaneSuggestionStore().getState().dismiss(first.id));

    now.mockReturnValue(2000);
    reportSeedDryRun(null, [check(false, 1)]);
    await view.go("/export");
    expect(visible().map((s) => s.text)).toEqual([
      "The seed dry-run found 1 FK violation — review before seeding.",
    ]);
    act(() => corvaneSuggestionStore().setState({ visibleSuggestions: [] }));
    clearSeedDryRunSignal();
    await view.go("/schema");
    expect(visible()).toEqual([]);
  });
});
