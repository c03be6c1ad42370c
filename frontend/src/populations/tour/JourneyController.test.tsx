import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../../host/kvStore.ts";
import {
  EXIT_MS,
  getJourneyStatus,
  JourneyController,
  type JourneyControllerProps,
  type JourneyStep,
} from "./JourneyController.tsx";
import { useOnboardingStore } from "../../shared/onboarding/onboardingStore.ts";
import {
  CORVANE_TOUR_KEY,
  readTourRecord,
  writeTourRecord,
} from "../../shared/onboarding/tourRecord.ts";

const KEY = CORVANE_TOUR_KEY;
const placed: HTMLElement[] = [];

function makeSteps(count: number, own: (i: number) => string | undefined = () => undefined) {
  return Array.from({ length: count }, (_, i): JourneyStep => {
    const element = document.createElement("div");
    element.textContent = `anchor ${i}`;
    placed.push(document.body.appendChild(element));
    return {
      anchor: { current: element },
      title: `Title ${i}`,
      body: `Body ${i}`,
      nextLabel: own(i),
    };
  });
}

function show(props: Partial<JourneyControllerProps> = {}) {
  const calls = { onComplete: vi.fn(), onSkip: vi.fn(), onStepChange: vi.fn() };
  const all: JourneyControllerProps = {
    persistKey: KEY,
    steps: makeSteps(4),
    run: true,
    ...calls,
    ...props,
  };
  const view = render(<JourneyController {...all} />);
  return {
    ...calls,
    ...view,
    rerender: (more: Partial<JourneyControllerProps>) =>
      view.rerender(<JourneyController {...all} {...more} />),
  };
}

const mark = () => screen.queryByRole("dialog");
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

beforeEach(() => {
  kvStore.remove(KEY);
  useOnboardingStore.setState({ tourActive: false, forceResume: false });
});
afterEach(() => {
  vi.useRealTimers();
  for (const element of placed.splice(0)) element.remove();
});

describe("which step the tour shows", () => {
  it.each([
    ["no record", null, false, "Title 0", "1/4"],
    ["in progress on step 2", { status: "in-progress", step: 2 }, false, "Title 2", "3/4"],
    ["a negative step", { status: "in-progress", step: -3 }, false, "Title 0", "1/4"],
    ["a huge step", { status: "in-progress", step: 1e9 }, false, "Title 3", "4/4"],
    ["a fractional step", { status: "in-progress", step: 1.7 }, false, "Title 1", "2/4"],
    ["a step of the wrong type", { status: "in-progress", step: "2" }, false, "Title 0", "1/4"],
    ["an unknown status", { status: "paused", step: 2 }, false, "Title 0", "1/4"],
    ["dismissed on step 2", { status: "dismissed", step: 2 }, false, null, null],
    ["completed", { status: "completed", step: 4 }, false, null, null],
    ["completed, forced", { status: "completed", step: 4 }, true, "Title 0", "1/4"],
    ["dismissed on step 2, forced", { status: "dismissed", step: 2 }, true, "Title 2", "3/4"],
  ])("%s", (_name, record, forceResume, title, counter) => {
    if (record !== null) kvStore.set(KEY, record);
    show({ forceResume });
    if (title === null) {
      expect(mark()).toBeNull();
    } else {
      expect(mark()).toHaveAccessibleName(title);
      expect(mark()).toHaveTextContent(counter ?? "");
    }
  });

  it.each(["not json {", "null", "42", "[1,2]", '{"status":5}'])(
    "reads the stored junk %j as no record",
    (text) => {
      kvStore.set(KEY, text);
      expect(readTourRecord(KEY)).toBeNull();
      expect(getJourneyStatus(KEY)).toBe("not-started");
      show();
      expect(mark()).toHaveAccessibleName("Title 0");
    },
  );

  it("shows nothing without run or forceResume, or without steps", () => {
    const view = show({ run: false });
    expect(mark()).toBeNull();
    view.rerender({ run: false, forceResume: true });
    expect(mark()).toHaveAccessibleName("Title 0");
    view.rerender({ run: true, steps: [] });
    expect(mark()).toBeNull();
  });

  it("uses only the first four of six steps", () => {
    show({ steps: makeSteps(6) });
    expect(mark()).toHaveTextContent("1/4");
  });

  it("keeps a dismissed tour hidden until resumeTour replays it from 1 of 4", () => {
    writeTourRecord(KEY, { status: "dismissed", step: 2 });
    const view = show({ run: false });
    useOnboardingStore.getState().startTour();
    view.rerender({ run: true });
    expect(mark()).toBeNull();
    useOnboardingStore.getState().resumeTour();
    expect(readTourRecord(KEY)).toEqual({ status: "dismissed", step: 0 });
    view.rerender({ run: true, forceResume: true });
    expect(mark()).toHaveAccessibleName("Title 0");
    expect(mark()).toHaveTextContent("1/4");
  });

  it("replays a completed tour through resumeTour without touching its record", () => {
    writeTourRecord(KEY, { status: "completed", step: 4 });
    useOnboardingStore.getState().resumeTour();
    expect(readTourRecord(KEY)).toEqual({ status: "completed", step: 4 });
    expect(useOnboardingStore.getState()).toMatchObject({ tourActive: true, forceResume: true });
  });
});

describe("moving through the tour", () => {
  it("Next stores the progress, and Next on the last step completes and hides after EXIT_MS", () => {
    vi.useFakeTimers();
    const view = show();
    click("Next");
    expect(readTourRecord(KEY)).toEqual({ status: "in-progress", step: 1 });
    expect(view.onStepChange).toHaveBeenLastCalledWith(1);
    expect(mark()).toHaveAccessibleName("Title 1");
    click("Next");
    click("Next");
    expect(view.onStepChange).toHaveBeenLastCalledWith(3);
    click("Done");
    expect(readTourRecord(KEY)).toEqual({ status: "completed", step: 4 });
    expect(getJourneyStatus(KEY)).toBe("completed");
    expect(view.onComplete).toHaveBeenCalledTimes(1);
    expect(mark()).toHaveClass("animate-coach-mark-out");
    act(() => vi.advanceTimersByTime(EXIT_MS - 1));
    expect(mark()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(mark()).toBeNull();
  });

  it("Skip stores dismissed at the current step and hides after EXIT_MS", () => {
    vi.useFakeTimers();
    writeTourRecord(KEY, { status: "in-progress", step: 1 });
    const view = show();
    click("Skip tour");
    expect(readTourRecord(KEY)).toEqual({ status: "dismissed", step: 1 });
    expect(view.onSkip).toHaveBeenCalledTimes(1);
    expect(view.onStepChange).not.toHaveBeenCalled();
    // The parent ending the tour does not cut the exit short.
    view.rerender({ run: false });
    expect(mark()).not.toBeNull();
    act(() => vi.advanceTimersByTime(EXIT_MS));
    expect(mark()).toBeNull();
  });

  it("labels Next with the step's own text, else Done on the last step", () => {
    show({ steps: makeSteps(3, (i) => (i === 0 ? "Onward" : undefined)) });
    click("Onward");
    expect(screen.getByRole("button", { name: "Next" })).toBeInTheDocument();
    click("Next");
    expect(screen.getByRole("button", { name: "Done" })).toBeInTheDocument();
  });
});
