import type { RefObject } from "react";
import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { JourneyControllerProps } from "../tour/JourneyController.tsx";
import { useOnboardingStore } from "../../shared/onboarding/onboardingStore.ts";
import {
  SAMPLE_CONNECTION,
  SAMPLE_FK,
  SAMPLE_PROVIDER,
  SAMPLE_ROW_COUNTS,
} from "../tour/sampleData.tsx";
import {
  CORVANE_TOUR_KEY,
  writeTourRecord,
  type TourRecord,
} from "../../shared/onboarding/tourRecord.ts";
import { kvStore } from "../../host/kvStore.ts";
import { getProgress, type BridgeResult } from "../api.ts";
import type { SeedResultsProps } from "../seed/SeedResults.tsx";
import { useCorvaneStore, type GenerationHistoryEntry } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { CorvanePane } from "./CorvanePane.tsx";
import { forgetFailedJob } from "../generate/failedJob.ts";
import { useLeftWizard } from "./leftWizard.ts";
import { RECHECK_MS } from "../generate/jobAnswers.ts";
import { loadWizard } from "./wizardChunk.tsx";

const seen = vi.hoisted(() => ({
  journey: null as JourneyControllerProps | null,
  seed: null as SeedResultsProps | null,
  schemaRenders: 0,
  journeyMounts: 0,
}));

vi.mock("../api.ts", () => ({ getProgress: vi.fn() }));

vi.mock("../schema/SchemaStep.tsx", async () => {
  const { useSampleData } = await import("../tour/sampleData.tsx");
  return {
    SchemaStep: (p: { onContinue: () => void; tourAnchor?: RefObject<HTMLDivElement | null> }) => {
      seen.schemaRenders += 1;
      const sample = useSampleData();
      return (
        <div ref={p.tourAnchor}>
          {sample.active ? `library ${sample.data?.library[0]?.name}` : "bridge library"}
          <button onClick={p.onContinue}>schema continue</button>
        </div>
      );
    },
  };
});

vi.mock("../learn/LearnStep.tsx", () => ({
  LearnStep: (p: { onContinue: () => void; onBack: () => void }) => (
    <div>
      <button onClick={p.onBack}>learn back</button>
      <button onClick={p.onContinue}>learn continue</button>
    </div>
  ),
}));

vi.mock("../seed/SeedResults.tsx", () => ({
  SeedResults: (p: SeedResultsProps) => {
    seen.seed = p;
    return <div>sample seed results</div>;
  },
}));

vi.mock("../tour/JourneyController.tsx", async (original) => {
  const { useState } = await import("react");
  return {
    ...(await original<typeof import("../tour/JourneyController.tsx")>()),
    JourneyController: (p: JourneyControllerProps) => {
      seen.journey = p;
      useState(() => (seen.journeyMounts += 1));
      return null;
    },
  };
});

const progress = vi.mocked(getProgress);
const UNREACHABLE = { success: false, error: { code: "NETWORK_ERROR", message: "x" } };
const RUNNING: JobProgress = {
  status: "running",
  progressPercent: 40,
  generatedCount: 40,
  totalCount: 100,
  validationErrorCount: 0,
};
const RUN_REQUEST = { count: 100, format: "sql" } as const;
const HOME = "Generate epidemiologically grounded synthetic patient populations.";
const UNKNOWN_JOB = { success: false, error: { code: "NOT_FOUND", message: "no such job" } };

function entry(n: number, extra: Partial<GenerationHistoryEntry> = {}): GenerationHistoryEntry {
  return {
    id: `entry-${n}`,
    count: 100 * n,
    format: "sql",
    location: "",
    timestamp: "2025-03-04T10:00:00Z",
    jobId: `job-${n}`,
    ...extra,
  };
}

function history(size: number): GenerationHistoryEntry[] {
  return Array.from({ length: size }, (_, i) => entry(i + 1));
}

function renderPane() {
  return render(
    <MemoryRouter>
      <CorvanePane />
    </MemoryRouter>,
  );
}

/** The label of the step the indicator marks as current; null on the home. */
function currentStep(): string | null {
  const current = screen.queryByRole("button", { current: "step" });
  return current === null ? null : (current.textContent ?? "").replace(/^\d/, "");
}

const onboarding = () => useOnboardingStore.getState();
const recent = () => within(screen.getByRole("region", { name: "Recent populations" }));
const click = (name: string) => userEvent.click(screen.getByRole("button", { name }));

// The wizard's script is in before these tests show it (its loading is tested on its own).
beforeAll(() => loadWizard());

beforeEach(() => {
  useCorvaneStore.setState({ activeJobId: null, jobProgress: null, generationHistory: [] });
  useOnboardingStore.setState({ tourActive: false, forceResume: false, wizardRequested: false });
  kvStore.remove(CORVANE_TOUR_KEY);
  seen.journey = null;
  seen.seed = null;
  seen.schemaRenders = 0;
  seen.journeyMounts = 0;
  useLeftWizard.setState({ leftJob: null });
  forgetFailedJob();
  progress.mockResolvedValue(UNREACHABLE);
});

afterEach(() => {
  progress.mockReset();
});

describe("CorvanePane, home or wizard", () => {
  const INTERRUPTED =
    "Generation was interrupted: the Bridge stopped before the job finished. Generate the " +
    "population again.";
  const ended = (status: string, error?: string): BridgeResult<JobProgress> => ({
    success: true,
    data: { ...RUNNING, status, ...(error === undefined ? {} : { error }) },
  });

  it.each<[string, BridgeResult<JobProgress>, string | null, string | null, string | null]>([
    ["unknown to the Bridge is cleared; the home shows", UNKNOWN_JOB, null, null, null],
    ["with an unreachable Bridge is kept; the home shows", UNREACHABLE, "job-kept", null, null],
    ["complete is kept; the home shows", ended("complete"), "job-kept", null, null],
    ["cancelled is kept; the home shows", ended("cancelled"), "job-kept", null, null],
    [
      "still running opens its generation",
      { success: true, data: RUNNING },
      "job-kept",
      "Generate",
      "Generating 100 patients...",
    ],
    [
      "failed is cleared; its generation shows the Bridge's message",
      ended("failed", INTERRUPTED),
      null,
      "Generate",
      INTERRUPTED,
    ],
    ["failed without a message says so", ended("failed"), null, "Generate", "Generation failed"],
  ])("at the start a kept job %s", async (_name, answer, kept, step, text) => {
    progress.mockResolvedValue(answer);
    useCorvaneStore.setState({ activeJobId: "job-kept" });
    renderPane();
    await act(async () => {});
    expect(progress).toHaveBeenCalledWith("job-kept");
    expect(useCorvaneStore.getState().activeJobId).toBe(kept);
    expect(currentStep()).toBe(step);
    if (text !== null) expect(screen.getByText(text)).toBeInTheDocument();
    if (step === null) expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(HOME);
  });

  it("shows a failed job's message on the Generate step and the home until another job starts", async () => {
    progress.mockResolvedValue(ended("failed", INTERRUPTED));
    useCorvaneStore.setState({ activeJobId: "job-kept" });
    const { unmount } = renderPane();
    await act(async () => {});
    expect(screen.getByRole("alert")).toHaveTextContent(INTERRUPTED);
    await click("← Back");
    await click("learn continue");
    expect(currentStep()).toBe("Generate");
    expect(screen.getByRole("alert")).toHaveTextContent(INTERRUPTED);
    await click("Back");
    expect(currentStep()).toBeNull();
    expect(screen.getByRole("alert")).toHaveTextContent(INTERRUPTED);

    // The page shown again says it too, until a new job is the active one.
    unmount();
    renderPane();
    expect(screen.getByRole("alert")).toHaveTextContent(INTERRUPTED);
    progress.mockResolvedValue({ success: true, data: RUNNING });
    await act(async () => useCorvaneStore.getState().setActiveJobId("job-new"));
    expect(screen.queryByText(INTERRUPTED)).toBeNull();
  });

  it("asks an unreachable Bridge again, and follows the job once it answers", async () => {
    vi.useFakeTimers();
    try {
      useCorvaneStore.setState({ activeJobId: "job-kept" });
      renderPane();
      await act(async () => {});
      expect(currentStep()).toBeNull();
      progress.mockResolvedValue({ success: true, data: RUNNING });
      await act(async () => vi.advanceTimersByTimeAsync(RECHECK_MS));
      expect(currentStep()).toBe("Generate");
    } finally {
      vi.useRealTimers();
    }
  });

  it("a running job held open: Back leads home, for good on this page; a new job opens again", async () => {
    progress.mockResolvedValue({ success: true, data: RUNNING });
    useCorvaneStore.setState({ activeJobId: "job-kept" });
    const { unmount } = renderPane();
    await act(async () => {});
    expect(currentStep()).toBe("Generate");
    await click("Back");
    expect(currentStep()).toBeNull();
    expect(useCorvaneStore.getState().activeJobId).toBe("job-kept");

    // Coming back to the page keeps the home; a new job holds the wizard on its generation.
    unmount();
    renderPane();
    expect(currentStep()).toBeNull();
    await act(async () => useCorvaneStore.getState().setActiveJobId("job-new"));
    expect(progress).toHaveBeenLastCalledWith("job-new");
    expect(currentStep()).toBe("Generate");
  });

  it("leaves a job started in the open wizard to the step that follows it", async () => {
    renderPane();
    await userEvent.click(screen.getByRole("button", { name: /^New population/ }));
    await act(async () => useCorvaneStore.getState().setActiveJob("job-new", RUN_REQUEST));
    expect(progress).not.toHaveBeenCalled();
    expect(currentStep()).toBe("Schema");
  });

  it("walks the steps: New population, Continue, Back, the stepper, header Back", async () => {
    renderPane();
    await userEvent.click(screen.getByRole("button", { name: /^New population/ }));
    expect(currentStep()).toBe("Schema");
    await click("schema continue");
    await click("learn back");
    expect(currentStep()).toBe("Schema");
    await click("schema continue");
    await click("learn continue");
    await click("← Back");
    expect(currentStep()).toBe("Learn");
    await userEvent.click(screen.getByRole("button", { name: /Schema/ }));
    expect(currentStep()).toBe("Schema");
    await click("Back");
    expect(currentStep()).toBeNull();
  });

  it("consumes a wizard request and opens on step 0", async () => {
    renderPane();
    await userEvent.click(screen.getByRole("button", { name: /^New population/ }));
    await click("schema continue");
    act(() => onboarding().openWizard());
    expect(currentStep()).toBe("Schema");
    expect(onboarding().wizardRequested).toBe(false);
  });
});

describe("CorvanePane and the tour", () => {
  it.each<[string, TourRecord | null, string]>([
    ["step 7 clamped", { status: "in-progress", step: 7 }, "Seed"],
    ["a negative step", { status: "in-progress", step: -2 }, "Schema"],
    ["a dismissed tour", { status: "dismissed", step: 2 }, "Generate"],
    ["a completed tour", { status: "completed", step: 2 }, "Schema"],
    ["no record", null, "Schema"],
  ])("starting with %s opens the wizard on %s", (_name, record, step) => {
    if (record !== null) writeTourRecord(CORVANE_TOUR_KEY, record);
    renderPane();
    expect(currentStep()).toBeNull();
    act(() => onboarding().startTour());
    expect(currentStep()).toBe(step);
  });

  it("re-reads the record on a forced resume while the tour runs", () => {
    writeTourRecord(CORVANE_TOUR_KEY, { status: "in-progress", step: 2 });
    renderPane();
    act(() => onboarding().startTour());
    expect(currentStep()).toBe("Generate");
    act(() => onboarding().resumeTour());
    expect(currentStep()).toBe("Schema");
  });

  it("restarts from the first step on each resume, also one made during the tour", () => {
    renderPane();
    act(() => onboarding().resumeTour());
    const mounts = seen.journeyMounts;
    act(() => seen.journey!.onStepChange(2));
    writeTourRecord(CORVANE_TOUR_KEY, { status: "in-progress", step: 2 });
    expect(currentStep()).toBe("Generate");

    act(() => onboarding().resumeTour());
    expect(kvStore.getJSON(CORVANE_TOUR_KEY)).toEqual({ status: "in-progress", step: 0 });
    expect(currentStep()).toBe("Schema");
    // The controller starts afresh, so its bubble reads the rewritten record.
    expect(seen.journeyMounts).toBe(mounts + 1);
  });

  it("drives the controller, ignores step clicks and shows the sample seed results", async () => {
    renderPane();
    expect(seen.journey).toMatchObject({ persistKey: CORVANE_TOUR_KEY, run: false });
    act(() => onboarding().startTour());
    expect(screen.getByText("library clinic-demo")).toBeInTheDocument();
    const journey = seen.journey!;
    expect(journey.run).toBe(true);
    expect(journey.steps.map((s) => s.title)).toHaveLength(4);
    expect(journey.steps[0].anchor.current).toBe(
      screen.getByText("library clinic-demo").closest("div"),
    );

    act(() => journey.onStepChange(3));
    expect(screen.getByText("sample seed results")).toBeInTheDocument();
    expect(seen.seed).toMatchObject({
      tableRowCounts: SAMPLE_ROW_COUNTS,
      fkIntegrity: SAMPLE_FK,
      connectionString: SAMPLE_CONNECTION,
      provider: SAMPLE_PROVIDER,
    });
    expect(seen.seed?.tourAnchor).toBe(journey.steps[3].anchor);
    await userEvent.click(screen.getByRole("button", { name: /Schema/ }));
    expect(currentStep()).toBe("Seed");
  });

  it.each<[string, 2 | 3, "onComplete" | "onSkip"]>([
    ["Done on the last step", 3, "onComplete"],
    ["Skip on the Generate step", 2, "onSkip"],
  ])("after %s the wizard starts on the Schema step with no step done", (_name, at, end) => {
    renderPane();
    act(() => onboarding().startTour());
    const journey = seen.journey!;
    act(() => journey.onStepChange(at));
    expect(document.querySelectorAll("[data-state=done]")).toHaveLength(at);

    act(() => journey[end]());
    expect(onboarding().tourActive).toBe(false);
    expect(currentStep()).toBe("Schema");
    expect(document.querySelectorAll("[data-state=done]")).toHaveLength(0);
    expect(screen.getByText("bridge library")).toBeInTheDocument();
  });
});

describe("CorvanePane home", () => {
  it.each<[number, string, string]>([
    [0, "Resume", "Continue an in-progress population run."],
    [1, "Resume last population", "Pick up the most recent generation in progress."],
  ])("with %i history entries offers %s", (size, label, description) => {
    useCorvaneStore.setState({ generationHistory: history(size) });
    renderPane();
    const resume = screen.getByRole("link", { name: new RegExp(`^${label}`) });
    expect(resume).toHaveTextContent(description);
    expect(resume).toHaveAttribute("href", "/generate");
  });

  it("shows an entry's count, format, place, date and analytics link", () => {
    const timestamp = "2025-03-04T10:00:00Z";
    useCorvaneStore.setState({
      generationHistory: [
        entry(1, { count: 12345, format: "fhir", location: "Texas", jobId: "j-1" }),
        entry(2, { count: 5, format: "csv", location: "", timestamp }),
      ],
    });
    renderPane();
    const [first, second] = recent().getAllByRole("listitem");
    expect(first).toHaveTextContent("12,345 patients");
    expect(first).toHaveTextContent("FHIR");
    expect(first).toHaveTextContent("Texas");
    expect(within(first).getByRole("link", { name: "Analytics" })).toHaveAttribute(
      "href",
      "/analytics/j-1",
    );
    expect(second).toHaveTextContent("5 patients");
    expect(second).toHaveTextContent("CSV");
    expect(second).toHaveTextContent("National");
    expect(second).toHaveTextContent(new Date(timestamp).toLocaleDateString());
  });

  it("says so when no population was generated yet", () => {
    renderPane();
    expect(
      screen.getByText("No populations generated yet. Pick something on the left to get started."),
    ).toBeInTheDocument();
  });

  it.each<[number, number, number | null]>([
    [5, 5, null],
    [6, 5, 6],
    [21, 5, 20],
  ])("with %i entries lists %i, expanded %s", async (size, collapsed, expanded) => {
    useCorvaneStore.setState({ generationHistory: history(size) });
    renderPane();
    expect(recent().getAllByRole("listitem")).toHaveLength(collapsed);
    expect(recent().getAllByRole("listitem")[0]).toHaveTextContent("100 patients");
    if (expanded === null) {
      expect(recent().queryByRole("button", { name: /Show/ })).toBeNull();
      return;
    }
    await click("Show more");
    expect(recent().getAllByRole("listitem")).toHaveLength(expanded);
    await click("Show less");
    expect(recent().getAllByRole("listitem")).toHaveLength(collapsed);
  });
});

describe("CorvanePane re-export", () => {
  function pending() {
    let settle: (answer: BridgeResult<JobProgress>) => void = () => undefined;
    progress.mockReturnValue(new Promise((resolve) => (settle = resolve)));
    return (answer: BridgeResult<JobProgress>) => act(async () => settle(answer));
  }

  const complete: JobProgress = {
    status: "complete",
    progressPercent: 100,
    generatedCount: 200,
    totalCount: 200,
    validationErrorCount: 0,
  };

  it("opens the export step for a complete job, with the job in the store", async () => {
    useCorvaneStore.setState({ generationHistory: history(2) });
    renderPane();
    const answer = pending();
    await userEvent.click(recent().getAllByRole("button", { name: "Re-export" })[1]);
    expect(progress).toHaveBeenCalledWith("job-2");
    expect(recent().getByRole("button", { name: "Opening…" })).toBeDisabled();
    expect(recent().getByRole("button", { name: "Re-export" })).toBeDisabled();

    await answer({ success: true, data: complete });
    expect(currentStep()).toBe("Seed");
    expect(screen.getByRole("button", { name: "← Back" })).toBeInTheDocument();
    expect(useCorvaneStore.getState()).toMatchObject({
      activeJobId: "job-2",
      jobProgress: complete,
    });
    expect(seen.schemaRenders).toBe(0);
  });

  it.each<[string, BridgeResult<JobProgress>]>([
    ["a job that is not complete", { success: true, data: { ...complete, status: "failed" } }],
    ["an unknown job", { success: false, error: { code: "NOT_FOUND", message: "no such job" } }],
    ["an unreachable Bridge", { success: false, error: { code: "NETWORK_ERROR", message: "x" } }],
  ])("marks %s no longer available and keeps the history", async (_name, result) => {
    const entries = history(2);
    useCorvaneStore.setState({ generationHistory: entries });
    renderPane();
    const answer = pending();
    await userEvent.click(recent().getAllByRole("button", { name: "Re-export" })[0]);
    await answer(result);
    const [first, second] = recent().getAllByRole("listitem");
    expect(first).toHaveTextContent("No longer available");
    expect(within(first).queryByRole("button")).toBeNull();
    expect(within(second).getByRole("button", { name: "Re-export" })).toBeEnabled();
    expect(currentStep()).toBeNull();
    expect(useCorvaneStore.getState()).toMatchObject({
      activeJobId: null,
      generationHistory: entries,
    });
  });
});
