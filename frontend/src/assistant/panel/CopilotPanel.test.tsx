import { fireEvent, render, screen } from "@testing-library/react";
import { Profiler, useState } from "react";
import { describe, expect, it, vi } from "vitest";

import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import type { ThreadView } from "../host/threadViews.ts";
import type { VantryPosture } from "../types.ts";
import { CopilotPanel, type CopilotPanelProps } from "./CopilotPanel.tsx";

const thread = (mode: VantryPosture, messages: ThreadView["messages"] = []): ThreadView => ({
  id: "t1",
  title: "Orders",
  mode,
  archived: false,
  updatedAt: "2026-12-16T10:00:00Z",
  messages,
});

type Overrides = Partial<CopilotPanelProps>;

function setup(initial: Overrides = {}) {
  const calls = {
    onSubmit: vi.fn(),
    onPlan: vi.fn(),
    onRunPlan: vi.fn(),
    onCancelPlan: vi.fn(),
    onNewThread: vi.fn(),
    onSwitchThread: vi.fn(),
    onArchiveThread: vi.fn(),
    onUnarchiveThread: vi.fn(),
    onClearCurrent: vi.fn(),
    onRemovePin: vi.fn(),
    onDismissRunNotice: vi.fn(),
    onPendingInputConsumed: vi.fn(),
    onSetMode: vi.fn(),
  };
  function Harness(overrides: Overrides) {
    const [draft, setDraft] = useState("");
    const [mode, setMode] = useState<VantryPosture | undefined>(undefined);
    const active = overrides.activeThread ?? thread("ask");
    const props: CopilotPanelProps = {
      threads: [active],
      streaming: false,
      context: { summary: "Corvane", ambientRows: [] },
      pins: [],
      suggestions: ["What tables should I generate first?"],
      postureSupport: {
        ask: { available: true },
        explain: { available: true },
        guide: { available: true },
        run: { available: true },
      },
      blocked: false,
      residency: "on-device",
      settingsHref: "#/settings/ai",
      planning: false,
      draft,
      onDraftChange: setDraft,
      ...calls,
      ...overrides,
      activeThread: mode === undefined ? active : { ...active, mode },
      onSetMode: (posture) => {
        calls.onSetMode(posture);
        setMode(posture);
      },
    };
    return <CopilotPanel {...props} />;
  }
  const view = render(
    <ChordProvider>
      <Harness {...initial} />
    </ChordProvider>,
  );
  const rerender = (next: Overrides) =>
    view.rerender(
      <ChordProvider>
        <Harness {...initial} {...next} />
      </ChordProvider>,
    );
  return { calls, rerender };
}

const composer = () => screen.queryByRole("textbox", { name: "Message Vantry" });
const starters = () => screen.queryByRole("group", { name: "Prompt starters" });

describe("CopilotPanel", () => {
  it.each<[string, Overrides, string]>([
    ["an available posture", {}, "composer"],
    [
      "a run posture the approval policy blocks",
      {
        activeThread: thread("run"),
        autonomyVerdict: { agentModeAvailable: false, reason: "Org says no" },
      },
      "unavailable",
    ],
    [
      "the guide posture with its area",
      { activeThread: thread("guide"), guideSlot: <p>guide area</p> },
      "guide",
    ],
  ])("with %s shows the right bottom area", (_, overrides, expected) => {
    setup(overrides);
    expect(composer() !== null).toBe(expected === "composer");
    expect(screen.queryByRole("heading", { name: "Run isn’t available here" }) !== null).toBe(
      expected === "unavailable",
    );
    expect(screen.queryByText("guide area") !== null).toBe(expected === "guide");
    expect(starters() !== null).toBe(expected === "composer");
  });

  it("sends in the run posture into the plan preview, and a prompt starter fills the composer", () => {
    const { calls } = setup({ activeThread: thread("run"), plan: ["inspect"] });
    fireEvent.click(screen.getByRole("button", { name: "What tables should I generate first?" }));
    expect(composer()).toHaveValue("What tables should I generate first?");
    fireEvent.keyDown(composer() as HTMLElement, { key: "Enter" });
    expect(calls.onPlan).toHaveBeenCalledWith("What tables should I generate first?");
    expect(starters()).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Run plan" }));
    expect(calls.onRunPlan).toHaveBeenCalledWith("What tables should I generate first?", [
      "inspect",
    ]);
    expect(composer()).toHaveValue("");
  });

  it("shows a failed plan request and puts its prompt back, offering no plan to run", () => {
    const { calls, rerender } = setup({
      activeThread: thread("run"),
      planError: "Earlier failure",
    });
    fireEvent.change(composer() as HTMLElement, { target: { value: "seed it" } });
    fireEvent.keyDown(composer() as HTMLElement, { key: "Enter" });
    expect(calls.onPlan).toHaveBeenCalledWith("seed it");
    // A failure left from before the request is not its answer.
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
    rerender({ activeThread: thread("run"), planning: true, planError: null });
    rerender({ activeThread: thread("run"), plan: null, planError: "Bridge refused the plan" });
    expect(screen.getByRole("alert")).toHaveTextContent("Bridge refused the plan");
    expect(composer()).toHaveValue("seed it");
    expect(screen.queryByRole("button", { name: "Run plan" })).not.toBeInTheDocument();
    fireEvent.keyDown(composer() as HTMLElement, { key: "Enter" });
    expect(calls.onPlan).toHaveBeenCalledTimes(2);
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();
  });

  it("choosing another posture in the picker drops the awaiting prompt", () => {
    const { calls } = setup({ activeThread: thread("run") });
    fireEvent.change(composer() as HTMLElement, { target: { value: "seed it" } });
    fireEvent.keyDown(composer() as HTMLElement, { key: "Enter" });
    fireEvent.click(screen.getByRole("button", { name: "Vantry posture: Run" }));
    fireEvent.click(screen.getByRole("option", { name: /^Ask/ }));
    expect(calls.onSetMode).toHaveBeenCalledWith("ask");
    expect(calls.onCancelPlan).toHaveBeenCalledTimes(1);
    expect(composer()).toHaveValue("");
  });

  it("shows the threads and returns to the conversation on choosing or starting one", () => {
    const { calls } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Show threads" }));
    fireEvent.click(screen.getByText("● Orders"));
    expect(calls.onSwitchThread).toHaveBeenCalledWith("t1");
    expect(composer()).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Show threads" }));
    fireEvent.click(screen.getByRole("button", { name: "New thread" }));
    expect(calls.onNewThread).toHaveBeenCalledTimes(1);
    expect(composer()).toBeInTheDocument();
  });

  it("a pending input brings the conversation back with the text in the composer", () => {
    const { calls, rerender } = setup();
    fireEvent.click(screen.getByRole("button", { name: "Show threads" }));
    rerender({ pendingInput: "Explain this table: Table users (pii)" });
    expect(composer()).toHaveValue("Explain this table: Table users (pii)");
    expect(calls.onPendingInputConsumed).toHaveBeenCalledTimes(1);
    expect(calls.onSubmit).not.toHaveBeenCalled();
  });

  it("shows the run notice, the pins and the messages it is given", () => {
    const { calls } = setup({
      activeThread: thread("ask", [{ id: "m", role: "user", content: "hello?" }]),
      runNotice: { text: "Background run finished — the result is in this thread." },
      pins: [{ id: "p1", kind: "table", summary: "Table users (pii)" }],
    });
    expect(screen.getByText("hello?")).toBeInTheDocument();
    expect(starters()).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Dismiss run notice" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove Table users (pii)" }));
    expect(calls.onDismissRunNotice).toHaveBeenCalledTimes(1);
    expect(calls.onRemovePin).toHaveBeenCalledWith("p1");
  });

  it("shows a finished background run's notice no earlier than its result", () => {
    const notice = "Background run finished — the result is in this thread.";
    const running = thread("run", [
      { id: "u", role: "user", content: "Inspect the schema" },
      { id: "a", role: "assistant", content: "", background: true },
    ]);
    const finished = thread("run", [
      running.messages[0],
      { id: "a", role: "assistant", content: "", runStatus: "completed" },
    ]);
    // What each commit put on the screen.
    const seen: { notice: boolean; result: boolean }[] = [];
    const record = () => {
      const text = document.body.textContent ?? "";
      seen.push({ notice: text.includes(notice), result: text.includes("Run complete") });
    };
    const props = (overrides: Overrides): CopilotPanelProps => ({
      threads: [],
      streaming: false,
      context: { summary: "Corvane", ambientRows: [] },
      pins: [],
      suggestions: [],
      postureSupport: {
        ask: { available: true },
        explain: { available: true },
        guide: { available: true },
        run: { available: true },
      },
      blocked: false,
      residency: "on-device",
      settingsHref: "#/settings/ai",
      planning: false,
      draft: "",
      onDraftChange: vi.fn(),
      onSubmit: vi.fn(),
      onPlan: vi.fn(),
      onRunPlan: vi.fn(),
      onCancelPlan: vi.fn(),
      onSetMode: vi.fn(),
      onNewThread: vi.fn(),
      onSwitchThread: vi.fn(),
      onArchiveThread: vi.fn(),
      onUnarchiveThread: vi.fn(),
      onClearCurrent: vi.fn(),
      onRemovePin: vi.fn(),
      onDismissRunNotice: vi.fn(),
      onPendingInputConsumed: vi.fn(),
      ...overrides,
    });
    const tree = (overrides: Overrides) => (
      <Profiler id="panel" onRender={record}>
        <ChordProvider>
          <CopilotPanel {...props(overrides)} />
        </ChordProvider>
      </Profiler>
    );
    const view = render(tree({ activeThread: running }));
    view.rerender(tree({ activeThread: finished, runNotice: { text: notice } }));
    expect(seen.at(-1)).toEqual({ notice: true, result: true });
    expect(seen.filter((commit) => commit.notice && !commit.result)).toEqual([]);
  });
});
