import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MALFORMED_RESPONSE } from "../../bridge/envelope.ts";
import { getProfiles, startLearning, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { LearnStep } from "./LearnStep.tsx";
import { LearnView } from "./LearnView.tsx";
import { ADMISSIONS, ok, resetStore, settle } from "./testSupport.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  startLearning: vi.fn(),
  getProfiles: vi.fn(),
}));

interface LearningView {
  name: string;
  view: ReactElement;
  button: string;
  fallback: string;
  unreachable: string;
}

const VIEWS: LearningView[] = [
  {
    name: "Learn step",
    view: <LearnStep onContinue={() => {}} onBack={() => {}} />,
    button: "Analyze Patterns",
    fallback: "Pattern analysis failed",
    unreachable: "Cannot reach Bridge API.",
  },
  {
    name: "/learn page",
    view: <LearnView />,
    button: "Start Learning",
    fallback: "Learning failed",
    unreachable: "Cannot reach Bridge API",
  },
];

// "fallback" and "unreachable" stand for the view's own texts; anything else is literal.
type Expected = string;

const failure = (code: string, message: string): BridgeResult<unknown> => ({
  success: false,
  error: { code, message },
});

const ANSWERS: [string, BridgeResult<unknown>, Expected][] = [
  ["unsuccessful with a message", failure("E", "No db"), "No db"],
  ["unsuccessful without a message", { success: false }, "fallback"],
  ["unsuccessful with an empty message", failure("E", ""), "fallback"],
  ["not JSON", failure(MALFORMED_RESPONSE, "Bridge answered HTTP 502 without JSON"), "unreachable"],
  ["network", failure("NETWORK_ERROR", "Cannot reach Corvane API"), "Cannot reach Corvane API"],
];

beforeEach(() => {
  vi.useFakeTimers();
  resetStore([ADMISSIONS], "admissions");
  vi.mocked(getProfiles).mockResolvedValue(ok([ADMISSIONS]));
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(startLearning).mockReset();
  vi.mocked(getProfiles).mockReset();
});

describe.each(VIEWS)("learning errors of the $name", (view) => {
  it.each(ANSWERS)("answer: %s", async (_case, answer, expected) => {
    vi.mocked(startLearning).mockResolvedValue(answer);
    render(view.view);
    await settle();
    vi.mocked(getProfiles).mockClear();

    fireEvent.click(screen.getByRole("button", { name: view.button }));
    await settle();
    const text = expected === "fallback" || expected === "unreachable" ? view[expected] : expected;
    expect(screen.getByRole("alert").textContent).toBe(text);
    expect(getProfiles).not.toHaveBeenCalled();
    expect(useCorvaneStore.getState()).toMatchObject({
      profiles: [ADMISSIONS],
      selectedProfile: "admissions",
    });
    expect(screen.getByRole("button", { name: view.button })).toBeEnabled();
  });

  it("clears the error when learning runs again", async () => {
    vi.mocked(startLearning).mockResolvedValueOnce({ success: false }).mockResolvedValue(ok({}));
    render(view.view);
    fireEvent.click(screen.getByRole("button", { name: view.button }));
    await settle();
    expect(screen.getByRole("alert")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: view.button }));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
