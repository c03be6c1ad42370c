import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getProgress, startGeneration, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { GenerateStep } from "./GenerateStep.tsx";
import { populationSizeOf } from "./sizeField.ts";
import {
  advance,
  allowListBoxes,
  deferred,
  failedStarts,
  job,
  malformed,
  ok,
  refused,
  resetStore,
  settle,
  unreachable,
} from "./testSupport.ts";
import { CANCELLED_TEXT, LOST_CONNECTION_TEXT } from "./useWizardGeneration.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  startGeneration: vi.fn(),
  getProgress: vi.fn(),
}));

vi.mock("../../bridge/useBridgeStatus.ts", () => ({
  useBridgeStatus: () => ({ bridgeStatus: "offline", retry: () => {}, baseUrl: "", port: 0 }),
}));

const sizeField = () => screen.getByTestId("population-size");
const generateButton = () => screen.getByRole("button", { name: /^Generat/ });
const backButton = () => screen.getByRole("button", { name: "← Back" });

function renderStep() {
  const onContinue = vi.fn();
  const onBack = vi.fn();
  const view = render(<GenerateStep onContinue={onContinue} onBack={onBack} />);
  return { ...view, onContinue, onBack };
}

/** Starts job "job-1" and lets the start answer arrive. */
async function startJob() {
  vi.mocked(startGeneration).mockResolvedValue(ok({ jobId: "job-1" }));
  fireEvent.click(generateButton());
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  resetStore();
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(startGeneration).mockReset();
  vi.mocked(getProgress).mockReset();
});

type PollAnswer = BridgeResult<JobProgress>;
const running = (percent: number) => ok(job("running", { progressPercent: percent }));

describe("GenerateStep polling", () => {
  it.each<[string, PollAnswer[], { waiting: boolean; text?: string; continued?: boolean }]>([
    ["two failures then a success", [refused("x"), unreachable, running(40)], { waiting: true }],
    [
      "failures split by a success",
      [refused(), malformed, running(40), unreachable, ok(undefined as never)],
      { waiting: true },
    ],
    [
      "three failures in a row",
      [running(10), refused("x"), unreachable, malformed],
      { waiting: false, text: LOST_CONNECTION_TEXT },
    ],
    [
      "a failed job with its error",
      [running(30), ok(job("failed", { error: "Disk full" }))],
      { waiting: false, text: "Disk full" },
    ],
    [
      "a failed job without error",
      [ok(job("failed"))],
      { waiting: false, text: "Generation failed" },
    ],
    [
      "a cancelled job",
      [running(20), ok(job("cancelled"))],
      { waiting: false, text: CANCELLED_TEXT },
    ],
    ["a complete job", [running(50), ok(job("complete"))], { waiting: false, continued: true }],
  ])("%s", async (_name, answers, expected) => {
    const { onContinue } = renderStep();
    await startJob();
    for (const answer of answers) vi.mocked(getProgress).mockResolvedValueOnce(answer);
    vi.mocked(getProgress).mockResolvedValue(running(60));

    await advance(answers.length * 1000);
    expect(getProgress).toHaveBeenCalledTimes(answers.length);
    expect(getProgress).toHaveBeenLastCalledWith("job-1");
    expect(onContinue).toHaveBeenCalledTimes(expected.continued ? 1 : 0);
    if (expected.text === undefined) expect(screen.queryByRole("alert")).toBeNull();
    else expect(screen.getByRole("alert")).toHaveTextContent(expected.text);

    if (expected.waiting) {
      expect(generateButton()).toHaveTextContent("Generating...");
      expect(backButton()).toBeDisabled();
      expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "40");
    } else {
      expect(vi.getTimerCount()).toBe(0);
      expect(generateButton()).toHaveTextContent("Generate");
      expect(generateButton()).toBeEnabled();
      expect(backButton()).toBeEnabled();
      await advance(5000);
      expect(getProgress).toHaveBeenCalledTimes(answers.length);
    }
  });

  it("polls again only after the last answer came", async () => {
    renderStep();
    await startJob();
    const late = deferred<PollAnswer>();
    vi.mocked(getProgress).mockReturnValueOnce(late.promise).mockResolvedValue(running(40));
    await advance(5000);
    expect(getProgress).toHaveBeenCalledOnce();
    late.resolve(running(20));
    await advance(1000);
    expect(getProgress).toHaveBeenCalledTimes(2);
  });

  it("drops the active job when the Bridge does not know it", async () => {
    renderStep();
    await startJob();
    vi.mocked(getProgress).mockResolvedValue({
      success: false,
      error: { code: "NOT_FOUND", message: "No generation job" },
    });
    await advance(3000);
    expect(useCorvaneStore.getState().activeJobId).toBeNull();
    expect(screen.getByRole("alert")).toHaveTextContent(LOST_CONNECTION_TEXT);
  });

  it("keeps every successful poll's progress in the store", async () => {
    renderStep();
    await startJob();
    const first = job("running", { progressPercent: 12.6, generatedCount: 5 });
    const last = job("complete", { progressPercent: 100, generatedCount: 40 });
    vi.mocked(getProgress).mockResolvedValueOnce(ok(first)).mockResolvedValueOnce(refused());
    vi.mocked(getProgress).mockResolvedValueOnce(ok(last));

    await advance(1000);
    expect(useCorvaneStore.getState().jobProgress).toEqual(first);
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "13");
    await advance(1000);
    expect(useCorvaneStore.getState().jobProgress).toEqual(first);
    await advance(1000);
    expect(useCorvaneStore.getState().jobProgress).toEqual(last);
  });

  it("stops both timers when the step is left; the job stays active", async () => {
    vi.mocked(getProgress).mockResolvedValue(running(5));
    const { unmount } = renderStep();
    await startJob();
    await advance(2000);
    expect(vi.getTimerCount()).toBe(2);

    unmount();
    expect(vi.getTimerCount()).toBe(0);
    await advance(5000);
    expect(getProgress).toHaveBeenCalledTimes(2);
    expect(useCorvaneStore.getState().activeJobId).toBe("job-1");
  });

  it("does not poll for a job whose start answered after the step was left", async () => {
    let answer: (value: BridgeResult<{ jobId: string }>) => void = () => {};
    vi.mocked(startGeneration).mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const { unmount } = renderStep();
    fireEvent.click(generateButton());
    unmount();
    answer(ok({ jobId: "late" }));
    await advance(3000);
    expect(getProgress).not.toHaveBeenCalled();
    expect(vi.getTimerCount()).toBe(0);
    expect(useCorvaneStore.getState().activeJobId).toBe("late");
  });
});

describe("GenerateStep with a running active job", () => {
  it("follows it from the start: its count, its elapsed time, and on to the next step", async () => {
    vi.setSystemTime(Date.parse("2026-01-01T10:00:30Z"));
    resetStore({
      activeJobId: "job-kept",
      activeJobRequest: { count: 100_000, format: "csv" },
      jobProgress: job("running", { progressPercent: 68, startedAt: "2026-01-01T10:00:00Z" }),
    });
    const { onContinue } = renderStep();
    expect(screen.getByText("Generating 100,000 patients...")).toBeInTheDocument();
    expect(screen.getByText("Elapsed: 30s")).toBeInTheDocument();
    expect(generateButton()).toBeDisabled();

    vi.mocked(getProgress).mockResolvedValueOnce(running(90));
    vi.mocked(getProgress).mockResolvedValue(ok(job("complete", { progressPercent: 100 })));
    await advance(1000);
    expect(getProgress).toHaveBeenLastCalledWith("job-kept");
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "90");
    await advance(1000);
    expect(onContinue).toHaveBeenCalledOnce();
  });

  it.each<[string, Partial<ReturnType<typeof useCorvaneStore.getState>>]>([
    ["an ended job", { activeJobId: "job-kept", jobProgress: job("complete") }],
    ["a job of unknown progress", { activeJobId: "job-kept", jobProgress: null }],
  ])("leaves %s alone and shows the notice it is given", async (_name, state) => {
    resetStore(state);
    render(<GenerateStep onContinue={() => {}} onBack={() => {}} jobNotice="Interrupted." />);
    await advance(3000);
    expect(getProgress).not.toHaveBeenCalled();
    expect(generateButton()).toBeEnabled();
    expect(screen.getByRole("alert")).toHaveTextContent("Interrupted.");
  });
});

describe("GenerateStep start", () => {
  it("sends the step's choices and the selected profile, and records the job", async () => {
    vi.useRealTimers();
    allowListBoxes();
    const user = userEvent.setup();
    resetStore({ selectedProfile: "admissions", generationConfig: { count: 250, format: "hl7" } });
    vi.mocked(getProgress).mockReturnValue(new Promise(() => {}));
    renderStep();
    expect(sizeField()).toHaveValue("250");
    expect(screen.getByRole("button", { name: "SQL INSERT" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );

    fireEvent.change(sizeField(), { target: { value: "2500" } });
    await user.click(screen.getByRole("button", { name: "FHIR Bundle" }));
    await user.click(screen.getByRole("combobox", { name: "Geographic Focus" }));
    const options = screen.getAllByRole("option").map((option) => option.textContent);
    expect(options).toHaveLength(51);
    expect(options.slice(0, 3)).toEqual(["Auto (national average)", "Alabama", "Alaska"]);
    expect(options.at(-1)).toBe("Wyoming");
    await user.click(screen.getByRole("option", { name: "Texas" }));
    vi.mocked(startGeneration).mockResolvedValue(ok({ jobId: "job-1" }));
    await user.click(generateButton());
    await screen.findByText(`Generating ${(2500).toLocaleString()} patients...`);

    expect(startGeneration).toHaveBeenCalledWith({
      count: 2500,
      format: "fhir",
      profile: "admissions",
      geographicFocus: "Texas",
    });
    expect(useCorvaneStore.getState()).toMatchObject({
      activeJobId: "job-1",
      activeJobRequest: { count: 2500, format: "fhir", geographicFocus: "Texas" },
      generationConfig: { count: 250, format: "hl7" },
    });
  });

  it("leaves out an unset profile and the national focus", async () => {
    renderStep();
    await startJob();
    expect(startGeneration).toHaveBeenCalledWith({ count: 100, format: "sql" });
    expect(useCorvaneStore.getState().activeJobRequest).toEqual({
      count: 100,
      format: "sql",
      geographicFocus: undefined,
    });
  });

  it.each([
    ["0", 1],
    ["2500.7", 2500],
    ["", 1],
    ["abc", 1],
    ["-40", 1],
    ["42abc", 42],
  ])("turns the size entry %j into %i when it is sent", async (entry, size) => {
    renderStep();
    fireEvent.change(sizeField(), { target: { value: entry } });
    await startJob();
    expect(sizeField()).toHaveValue(String(size));
    expect(startGeneration).toHaveBeenCalledWith({ count: size, format: "sql" });
  });

  it.each([
    ["250", 250],
    ["-5", 1],
    ["", 1],
    ["42abc", 42],
  ])("keeps the typed entry %j until the field is left, then shows %i", async (typed, size) => {
    vi.useRealTimers();
    renderStep();
    await userEvent.tripleClick(sizeField());
    await userEvent.keyboard("{Backspace}");
    expect(sizeField()).toHaveDisplayValue("");
    if (typed !== "") await userEvent.keyboard(typed);
    expect(sizeField()).toHaveDisplayValue(typed);
    await userEvent.tab();
    expect(sizeField()).toHaveValue(String(size));
  });

  it.each([
    ["250", "ArrowUp", "251"],
    ["1e9", "ArrowDown", "1"],
    ["1e9", "ArrowUp", "2"],
    ["2.5e3", "ArrowUp", "3"],
    ["2.5e3", "ArrowDown", "1"],
    ["abc", "ArrowUp", "2"],
    ["100000", "ArrowUp", "100000"],
  ])("steps %j with %s from the whole number the size rule reads, to %j", (entry, key, next) => {
    renderStep();
    fireEvent.change(sizeField(), { target: { value: entry } });
    fireEvent.keyDown(sizeField(), { key });
    expect(sizeField()).toHaveValue(next);
  });

  it.each([
    ["100000", null],
    ["100001", "The Bridge generates at most 100,000 patients at a time."],
    ["1000000", "The Bridge generates at most 100,000 patients at a time."],
    ["1e9", null],
  ])("says the Bridge's bound at the field for the entry %j", (entry, hint) => {
    renderStep();
    fireEvent.change(sizeField(), { target: { value: entry } });
    if (hint === null) expect(screen.queryByRole("status")).toBeNull();
    else expect(screen.getByRole("status")).toHaveTextContent(hint);
  });

  it.each([
    ["7 patients", 7],
    ["12abc", 12],
    [" 30", 30],
    ["abc", 1],
  ])("reads the whole number the entry %j starts with", (entry, size) => {
    expect(populationSizeOf(entry)).toBe(size);
  });

  it.each(failedStarts("Generation failed", "Cannot reach Bridge API."))(
    "shows %s and stops",
    async (_name, answer, text) => {
      renderStep();
      vi.mocked(startGeneration).mockResolvedValue(answer);
      fireEvent.click(generateButton());
      expect(generateButton()).toHaveTextContent("Generating...");
      await settle();
      expect(screen.getByRole("alert")).toHaveTextContent(text);
      expect(generateButton()).toBeEnabled();
      expect(vi.getTimerCount()).toBe(0);
      expect(useCorvaneStore.getState().activeJobId).toBeNull();
    },
  );

  it("shows the elapsed time from 5 s on; stays enabled with the Bridge offline", async () => {
    vi.mocked(getProgress).mockResolvedValue(running(0));
    renderStep();
    expect(generateButton()).toBeEnabled();
    await startJob();
    await advance(4000);
    expect(screen.queryByText(/Elapsed/)).toBeNull();
    await advance(1000);
    expect(screen.getByText("Elapsed: 5s")).toBeVisible();
  });
});
