import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../../host/kvStore.ts";
import { CORVANE_FIRST_VISIT_KEY, useFirstVisit } from "./firstVisit.ts";
import { OnboardingSequence, type OnboardingSequenceProps } from "./OnboardingSequence.tsx";
import { CORVANE_WELCOME } from "./welcome.ts";

const KEY = CORVANE_FIRST_VISIT_KEY;

function setup(overrides: Partial<OnboardingSequenceProps> = {}) {
  const props = {
    firstVisitKey: KEY,
    appName: "Corvane",
    welcome: CORVANE_WELCOME,
    bridgeStatus: "online",
    bridgePort: 5102,
    onComplete: vi.fn(),
    onSkip: vi.fn(),
    onRetryBridge: vi.fn(),
    onOpenBridgeSettings: vi.fn(),
    ...overrides,
  } satisfies OnboardingSequenceProps;
  const view = render(<OnboardingSequence {...props} />);
  const rerender = (changes: Partial<OnboardingSequenceProps>) =>
    view.rerender(<OnboardingSequence {...props} {...changes} />);
  return { props, rerender, unmount: view.unmount };
}

const welcome = () => screen.findByRole("dialog", { name: "Welcome to Corvane" });
const bridgeStep = () => screen.queryByRole("dialog", { name: "Connect Corvane to the Bridge" });
const click = (name: string) => userEvent.click(screen.getByRole("button", { name }));

// The dialogs come from their own script: loaded once here, no wait below includes compiling it.
beforeAll(() => Promise.all([import("./WelcomeModal.tsx"), import("./BridgeStep.tsx")]));

beforeEach(() => {
  kvStore.remove(KEY);
});

describe("useFirstVisit", () => {
  it.each([
    ["no value", null, true],
    ["the text 1", "1", false],
    ["another number", "2", true],
    ["true", "true", true],
    ["padded", " 1", true],
    ["empty", "", true],
    ["JSON", '{"seen":1}', true],
  ])("%s reads as a first visit: %s", async (_name, stored, first) => {
    if (stored !== null) kvStore.set(KEY, stored);
    const { result } = renderHook(() => useFirstVisit(KEY));
    await waitFor(() => expect(result.current.firstVisit).toBe(first));
  });

  it("markVisited stores 1 and ends the first visit", async () => {
    kvStore.set(KEY, "junk");
    const { result } = renderHook(() => useFirstVisit(KEY));
    await waitFor(() => expect(result.current.firstVisit).toBe(true));
    act(() => result.current.markVisited());
    expect(result.current.firstVisit).toBe(false);
    expect(kvStore.getString(KEY)).toBe("1");
  });
});

describe("OnboardingSequence", () => {
  it("shows nothing on a later visit", async () => {
    kvStore.set(KEY, "1");
    const { props } = setup();
    await act(async () => {});
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(props.onComplete).not.toHaveBeenCalled();
    expect(props.onSkip).not.toHaveBeenCalled();
  });

  it.each([
    ["ticked", CORVANE_WELCOME, false, true],
    ["cleared", CORVANE_WELCOME, true, false],
    ["not offered", { ...CORVANE_WELCOME, sampleData: undefined }, false, false],
  ])(
    "online: the primary button finishes at once, sample data %s",
    async (_name, content, clear, useSampleData) => {
      const { props } = setup({ welcome: content });
      await welcome();
      if (clear) await userEvent.click(screen.getByRole("checkbox", { name: "Use sample data" }));
      await click("Generate a population");
      expect(props.onComplete).toHaveBeenCalledExactlyOnceWith({ useSampleData });
      expect(props.onSkip).not.toHaveBeenCalled();
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(kvStore.getString(KEY)).toBe("1");
    },
  );

  it("offline: the Bridge step shows the unreachable view without a start button", async () => {
    const { props } = setup({ bridgeStatus: "offline", onStartBridge: vi.fn() });
    await welcome();
    await click("Generate a population");
    const step = bridgeStep();
    expect(step).not.toBeNull();
    expect(step).toHaveTextContent("Corvane can’t reach the Bridge");
    expect(step).toHaveTextContent("http://localhost:5102");
    expect(screen.queryByRole("button", { name: "Start Bridge" })).toBeNull();
    await click("Retry");
    expect(props.onRetryBridge).toHaveBeenCalledOnce();
    expect(props.onComplete).not.toHaveBeenCalled();
    expect(kvStore.getString(KEY)).toBeNull();

    await click("Continue without the Bridge");
    expect(props.onComplete).toHaveBeenCalledExactlyOnceWith({ useSampleData: true });
    expect(bridgeStep()).toBeNull();
    expect(kvStore.getString(KEY)).toBe("1");
  });

  it("Open Bridge settings closes the step, marks the visit and opens only the settings", async () => {
    const { props, rerender } = setup({ bridgeStatus: "offline" });
    await welcome();
    await click("Generate a population");
    await click("Open Bridge settings");
    expect(props.onOpenBridgeSettings).toHaveBeenCalledOnce();
    await waitFor(() => expect(bridgeStep()).toBeNull());
    expect(kvStore.getString(KEY)).toBe("1");
    // The settings page stays: neither the tour nor the wizard opens, now or once online.
    rerender({ bridgeStatus: "online" });
    await act(async () => {});
    expect(props.onComplete).not.toHaveBeenCalled();
    expect(props.onSkip).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closing the Bridge step finishes the sequence", async () => {
    const { props } = setup({ bridgeStatus: "connecting" });
    await welcome();
    await click("Generate a population");
    await userEvent.keyboard("{Escape}");
    expect(props.onComplete).toHaveBeenCalledExactlyOnceWith({ useSampleData: true });
    expect(props.onSkip).not.toHaveBeenCalled();
  });

  it("the Bridge coming online on the Bridge step finishes it with the choice made", async () => {
    const { props, rerender } = setup({ bridgeStatus: "offline" });
    await welcome();
    await userEvent.click(screen.getByRole("checkbox", { name: "Use sample data" }));
    await click("Generate a population");
    rerender({ bridgeStatus: "degraded" });
    expect(bridgeStep()).not.toBeNull();
    rerender({ bridgeStatus: "online" });
    await waitFor(() => expect(bridgeStep()).toBeNull());
    expect(props.onComplete).toHaveBeenCalledExactlyOnceWith({ useSampleData: false });
    expect(kvStore.getString(KEY)).toBe("1");
  });

  it.each([
    ["Skip for now", () => click("Skip for now")],
    ["the close button", () => click("Close")],
    ["Escape", () => userEvent.keyboard("{Escape}")],
  ])("%s skips: the visit is stored, onSkip runs, never onComplete", async (_name, dismiss) => {
    const { props, rerender, unmount } = setup({ bridgeStatus: "offline" });
    await welcome();
    await dismiss();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(props.onSkip).toHaveBeenCalledOnce();
    expect(props.onComplete).not.toHaveBeenCalled();
    expect(kvStore.getString(KEY)).toBe("1");
    // The Bridge coming online later starts nothing.
    rerender({ bridgeStatus: "online" });
    unmount();

    setup();
    await act(async () => {});
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("the welcome's primary button has the focus when it opens", async () => {
    setup();
    await welcome();
    await waitFor(() =>
      expect(screen.getByRole("button", { name: "Generate a population" })).toHaveFocus(),
    );
  });
});
