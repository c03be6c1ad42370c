import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { getProfiles, startLearning } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { LearnStep } from "./LearnStep.tsx";
import { LEARN_PANE, LearnView } from "./LearnView.tsx";
import { ADMISSIONS, CLAIMS, ok, resetStore, settle } from "./testSupport.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  startLearning: vi.fn(),
  getProfiles: vi.fn(),
}));

const startButton = () => screen.getByRole("button", { name: "Start Learning" });
const sampleField = () => screen.getByLabelText("Sample Size");

beforeEach(() => {
  vi.useFakeTimers();
  resetStore();
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(startLearning).mockReset();
  vi.mocked(getProfiles).mockReset();
});

describe("LearnView", () => {
  it("publishes the sample size and the chosen profile for the assistant until left", async () => {
    vi.mocked(getProfiles).mockResolvedValue(ok([ADMISSIONS, CLAIMS]));
    const pane = () => useSelectionStore.getState().paneSelections[LEARN_PANE];
    const view = render(<LearnView />);
    await settle();
    expect(pane()).toEqual({ kind: LEARN_PANE, sampleSize: 500 });
    expect(useSelectionStore.getState().currentPaneKey).toBe(LEARN_PANE);

    fireEvent.change(sampleField(), { target: { value: "2000" } });
    fireEvent.click(screen.getByRole("button", { name: /^claims/ }));
    expect(pane()).toEqual({ kind: LEARN_PANE, selectedProfile: "claims", sampleSize: 2000 });

    view.unmount();
    expect(pane()).toBeUndefined();
    expect(useSelectionStore.getState().currentPaneKey).toBeNull();
  });

  it("loads the profiles on show without touching the selection", async () => {
    vi.mocked(getProfiles).mockResolvedValue(ok([ADMISSIONS, CLAIMS]));
    resetStore([], "claims");
    render(<LearnView />);
    expect(screen.getByText(/No profiles yet/)).toBeInTheDocument();

    await settle();
    expect(useCorvaneStore.getState().selectedProfile).toBe("claims");
    const cards = screen.getAllByRole("button", { name: /rows sampled/ });
    expect(cards.map((card) => card.textContent)).toEqual([
      `admissions4 tables · ${(12345).toLocaleString()} rows sampled` +
        `Created ${new Date(ADMISSIONS.createdAt).toLocaleDateString()}`,
      // An unparseable date shows as sent.
      "claims2 tables · 800 rows sampledCreated not a date",
    ]);
    expect(screen.getByRole("button", { name: /^claims/ })).toHaveAttribute("aria-pressed", "true");

    fireEvent.click(cards[0]);
    expect(useCorvaneStore.getState().selectedProfile).toBe("admissions");
  });

  it.each([
    ["the initial value", null, 500],
    ["a typed value", "2500", 2500],
    ["an emptied field", "", 0],
    ["the number a typed text starts with", "750abc", 750],
    ["a value beyond the bounds", "20000", 20000],
  ])("sends %s as the sample size", async (_case, typed, sent) => {
    vi.mocked(getProfiles).mockResolvedValue({ success: false });
    vi.mocked(startLearning).mockResolvedValue({ success: false });
    render(<LearnView />);
    if (typed !== null) fireEvent.change(sampleField(), { target: { value: typed } });

    fireEvent.click(startButton());
    expect(startLearning).toHaveBeenCalledWith({ sampleSize: sent });
    expect(startButton()).toBeDisabled();
    await settle();
    expect(startButton()).toBeEnabled();
  });

  it("keeps the list when getProfiles fails after learning", async () => {
    vi.mocked(getProfiles)
      .mockResolvedValueOnce(ok([ADMISSIONS]))
      .mockResolvedValueOnce({ success: false, error: { code: "X", message: "down" } });
    vi.mocked(startLearning).mockResolvedValue(ok({}));
    render(<LearnView />);
    await settle();

    fireEvent.click(startButton());
    await settle();
    expect(getProfiles).toHaveBeenCalledTimes(2);
    expect(useCorvaneStore.getState().profiles).toEqual([ADMISSIONS]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("hands profiles learned here to the wizard's Learn step", async () => {
    vi.mocked(getProfiles)
      .mockResolvedValueOnce(ok([]))
      .mockResolvedValueOnce(ok([CLAIMS]));
    vi.mocked(startLearning).mockResolvedValue(ok({}));
    const { unmount } = render(<LearnView />);
    await settle();
    fireEvent.click(startButton());
    await settle();
    unmount();

    render(<LearnStep onContinue={() => {}} onBack={() => {}} />);
    expect(screen.getByText("Analysis complete — 1 profile(s) detected")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /claims/ })).toBeInTheDocument();
  });
});
