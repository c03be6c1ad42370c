import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getProfiles, startLearning, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { LearnStep } from "./LearnStep.tsx";
import { ADMISSIONS, CLAIMS, deferred, ok, resetStore, settle } from "./testSupport.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  startLearning: vi.fn(),
  getProfiles: vi.fn(),
}));

const renderStep = () => render(<LearnStep onContinue={() => {}} onBack={() => {}} />);
const analyzeButton = () => screen.getByRole("button", { name: "Analyze Patterns" });
const shownPercent = () => screen.getByRole("progressbar").getAttribute("aria-valuenow");

beforeEach(() => {
  vi.useFakeTimers();
  resetStore();
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.mocked(startLearning).mockReset();
  vi.mocked(getProfiles).mockReset();
});

describe("LearnStep", () => {
  it("paces the progress in steps up to 90 until the Bridge answers", async () => {
    const answer = deferred<BridgeResult<unknown>>();
    vi.mocked(startLearning).mockReturnValue(answer.promise);
    vi.mocked(getProfiles).mockResolvedValue(ok([]));
    vi.spyOn(Math, "random").mockReturnValueOnce(0.1).mockReturnValue(1);
    renderStep();

    fireEvent.click(analyzeButton());
    expect(startLearning).toHaveBeenCalledWith({ sampleSize: 1000 });
    expect(analyzeButton()).toBeDisabled();
    expect(screen.getByText("Analyzing distributions...")).toBeInTheDocument();
    const seen = [shownPercent()];
    for (let tick = 0; tick < 20; tick += 1) {
      await act(() => vi.advanceTimersByTimeAsync(500));
      seen.push(shownPercent());
    }
    expect(seen.slice(0, 8)).toEqual(["0", "2", "17", "32", "47", "62", "77", "90"]);
    expect(new Set(seen.slice(7))).toEqual(new Set(["90"]));

    answer.resolve(ok({}));
    await settle();
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(analyzeButton()).toBeEnabled();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("stores the learned profiles and selects the first", async () => {
    vi.mocked(startLearning).mockResolvedValue(ok({}));
    vi.mocked(getProfiles).mockResolvedValue(ok([ADMISSIONS, CLAIMS]));
    resetStore([], "older");
    renderStep();

    fireEvent.click(analyzeButton());
    await settle();
    expect(useCorvaneStore.getState()).toMatchObject({
      profiles: [ADMISSIONS, CLAIMS],
      selectedProfile: "admissions",
    });
    expect(screen.getByText("Analysis complete — 2 profile(s) detected")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /admissions/ })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
  });

  it("leaves the selection alone when the analysis yields no profiles", async () => {
    vi.mocked(startLearning).mockResolvedValue(ok({}));
    vi.mocked(getProfiles).mockResolvedValue(ok([]));
    resetStore([], "older");
    renderStep();

    fireEvent.click(analyzeButton());
    await settle();
    expect(getProfiles).toHaveBeenCalledOnce();
    expect(useCorvaneStore.getState().selectedProfile).toBe("older");
    expect(screen.queryByText(/Analysis complete/)).toBeNull();
  });

  it("lists profiles already in the store before any analysis, and selects on click", () => {
    resetStore([ADMISSIONS, CLAIMS], "admissions");
    renderStep();

    expect(screen.getByText("Analysis complete — 2 profile(s) detected")).toBeInTheDocument();
    const claims = screen.getByRole("button", { name: /claims/ });
    expect(claims).toHaveTextContent(`2 tables, ${(800).toLocaleString()} rows`);
    expect(screen.getByRole("button", { name: /admissions/ })).toHaveTextContent(
      `4 tables, ${(12345).toLocaleString()} rows`,
    );
    fireEvent.click(claims);
    expect(useCorvaneStore.getState().selectedProfile).toBe("claims");
    expect(claims).toHaveAttribute("aria-pressed", "true");
    expect(startLearning).not.toHaveBeenCalled();
  });

  it("starts one analysis when files are dropped, without reading them", async () => {
    const answer = deferred<BridgeResult<unknown>>();
    vi.mocked(startLearning).mockReturnValue(answer.promise);
    renderStep();
    const zone = screen.getByTestId("learn-drop-zone");
    const file = new File(["id\n1"], "sample.csv", { type: "text/csv" });
    const read = vi.spyOn(File.prototype, "text");

    fireEvent.drop(zone, { dataTransfer: { files: [] } });
    expect(startLearning).not.toHaveBeenCalled();
    const drop = fireEvent.drop(zone, { dataTransfer: { files: [file] } });
    expect(drop).toBe(false); // the browser's default (opening the file) is prevented
    fireEvent.drop(zone, { dataTransfer: { files: [file] } });
    expect(startLearning).toHaveBeenCalledOnce();
    expect(startLearning).toHaveBeenCalledWith({ sampleSize: 1000 });
    expect(read).not.toHaveBeenCalled();

    answer.resolve({ success: false });
    await settle();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("stops the pacing timer when the step is left mid-analysis", () => {
    vi.mocked(startLearning).mockReturnValue(new Promise(() => {}));
    const { unmount } = renderStep();
    fireEvent.click(analyzeButton());
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("shows the BYOK note only while AI is on; Continue works without analysis", () => {
    const onContinue = vi.fn();
    render(<LearnStep onContinue={onContinue} onBack={() => {}} />);
    const note = () => screen.queryByText("Requires BYOK API key configured in settings");

    expect(note()).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Enhance with AI" }));
    expect(note()).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Continue →" }));
    expect(onContinue).toHaveBeenCalledOnce();
    expect(startLearning).not.toHaveBeenCalled();
  });
});
