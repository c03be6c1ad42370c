import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { MessageView } from "../host/threadViews.ts";
import type { TranscriptLine } from "../transcript/projectAgentTranscript.ts";
import { BROKEN_OFF_TEXT, Conversation, FIRST_DRAWN, PromptStarters } from "./Conversation.tsx";
import { CopilotResultCards } from "./CopilotResultCards.tsx";
import { REFUSED_RUN_TEXT, StepTimeline } from "./StepTimeline.tsx";
import { VerificationCard } from "./VerificationCard.tsx";

const line = (overrides: Partial<TranscriptLine> = {}): TranscriptLine => ({
  id: "s0-c0",
  tool: "inspect_schema",
  argsSummary: "schema=public",
  resultSummary: "12 tables",
  detail: '{"tables":12}',
  executionStatus: "succeeded",
  ...overrides,
});

describe("Conversation", () => {
  const scrollIntoView = Element.prototype.scrollIntoView;
  afterEach(() => {
    Element.prototype.scrollIntoView = scrollIntoView;
  });

  it("shows an assistant message's parts in order", () => {
    const message: MessageView = {
      id: "m1",
      role: "assistant",
      content: "Done.\nSeeded 3 tables.",
      tokensUsed: 321,
      background: true,
      plan: ["inspect"],
      steps: [line()],
      runStatus: "completed",
      verification: { status: "passed" },
    };
    render(<Conversation messages={[message]} streaming={false} />);
    const item = within(screen.getByRole("list", { name: "Conversation" })).getAllByRole(
      "listitem",
    )[0];
    const text = item.textContent ?? "";
    const order = [
      "Vantry",
      "Running in background — you can keep working",
      "Plan (1 step)",
      "inspect_schema",
      "Run complete",
      "Verified",
      "Done.",
      "321 tokens",
    ].map((part) => text.indexOf(part));
    expect(order.every((at) => at >= 0)).toBe(true);
    expect([...order].sort((a, b) => a - b)).toEqual(order);
    expect(screen.getByText(/Done\.\s+Seeded/).closest("p")).toHaveClass("whitespace-pre-wrap");
  });

  it("shows only the error of a failed message, and the text of a user's", () => {
    render(
      <Conversation
        streaming={false}
        messages={[
          { id: "u", role: "user", content: "hi there" },
          { id: "a", role: "assistant", content: "partial", error: "timeout" },
        ]}
      />,
    );
    expect(screen.getByText("hi there")).toBeInTheDocument();
    expect(screen.getByText("Error: timeout")).toBeInTheDocument();
    expect(screen.queryByText("partial")).not.toBeInTheDocument();
    expect(screen.queryByText("Vantry")).not.toBeInTheDocument();
  });

  const partial: MessageView = { id: "a", role: "assistant", content: "The sch", incomplete: true };
  const said: MessageView = { id: "e", role: "assistant", content: "", error: "stopped" };
  it.each([
    { name: "after it broke off", messages: [partial, said], streaming: false, shown: true },
    { name: "read back broken off", messages: [partial], streaming: false, shown: true },
    { name: "while it streams", messages: [partial], streaming: true, shown: false },
    { name: "while another streams", messages: [partial, said], streaming: true, shown: true },
  ])("marks an incomplete answer $name: $shown", ({ messages, streaming, shown }) => {
    render(<Conversation streaming={streaming} messages={messages} />);
    expect(screen.getByText("The sch")).toBeInTheDocument();
    expect(screen.queryByText(BROKEN_OFF_TEXT) !== null).toBe(shown);
  });

  it("never draws an answer that just ended whole as broken off", () => {
    const partial: MessageView = {
      id: "a",
      role: "assistant",
      content: "The sch",
      incomplete: true,
    };
    const whole: MessageView = { ...partial, content: "The schema.", incomplete: false };
    const view = render(<Conversation streaming messages={[partial]} />);
    // Every node the next renders add, also those a later commit removes again.
    const added: string[] = [];
    const collect = (records: MutationRecord[]) =>
      records.forEach((r) => r.addedNodes.forEach((node) => added.push(node.textContent ?? "")));
    const observer = new MutationObserver(collect);
    observer.observe(view.container, { subtree: true, childList: true, characterData: true });
    view.rerender(<Conversation streaming={false} messages={[whole]} />);
    collect(observer.takeRecords());
    observer.disconnect();
    expect(screen.getByText("The schema.")).toBeInTheDocument();
    expect(added.some((text) => text.includes(BROKEN_OFF_TEXT))).toBe(false);
  });

  it.each([
    { name: "after the user's message", last: "user", thinking: true },
    { name: "once the answer has begun", last: "assistant", thinking: false },
  ] as const)("while streaming shows Thinking… $name: $thinking", ({ last, thinking }) => {
    render(<Conversation streaming messages={[{ id: "x", role: last, content: "…x" }]} />);
    expect(screen.queryByText("Thinking…") !== null).toBe(thinking);
  });

  it("shows the hint when empty and scrolls to the end when messages or streaming change", () => {
    const scroll = vi.fn();
    Element.prototype.scrollIntoView = scroll;
    const view = render(<Conversation messages={[]} streaming={false} emptyHint="Ask away" />);
    expect(screen.getByText("Ask away")).toBeInTheDocument();
    const calls = scroll.mock.calls.length;
    view.rerender(<Conversation messages={[]} streaming emptyHint="Ask away" />);
    view.rerender(
      <Conversation messages={[{ id: "u", role: "user", content: "q" }]} streaming={true} />,
    );
    expect(scroll.mock.calls.length).toBe(calls + 2);
    expect(screen.queryByText("Ask away")).not.toBeInTheDocument();
  });

  it("draws a long thread's newest messages first and the rest once they were painted, each time at the newest", async () => {
    const messages: MessageView[] = Array.from({ length: 100 }, (_, at) => ({
      id: `m${at}`,
      role: at % 2 === 0 ? "user" : "assistant",
      content: `message ${at}`,
    }));
    // What the conversation holds each time it is brought to its end.
    const seen: string[][] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      const items = this.parentElement?.querySelectorAll("ul[aria-label=Conversation] > li") ?? [];
      seen.push([...items].map((item) => (item.textContent ?? "").replace("Vantry", "")));
    };
    const frames: FrameRequestCallback[] = [];
    vi.useFakeTimers();
    vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
    try {
      render(<Conversation messages={messages} streaming={false} />);
      const newest = (count: number) => messages.slice(-count).map((m) => m.content);
      await act(() => vi.advanceTimersByTimeAsync(10));
      // Until a frame was painted, only the newest.
      expect(seen.length).toBeGreaterThan(0);
      for (const held of seen) expect(held).toEqual(newest(FIRST_DRAWN));
      await act(async () => {
        for (const run of frames.splice(0)) run(performance.now());
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(seen.at(-1)).toEqual(newest(100));
    } finally {
      vi.useRealTimers();
      vi.unstubAllGlobals();
    }
  });

  it("prompt starters put their text into the composer", () => {
    const onPick = vi.fn();
    render(<PromptStarters suggestions={["Explain this table"]} onPick={onPick} />);
    fireEvent.click(screen.getByRole("button", { name: "Explain this table" }));
    expect(onPick).toHaveBeenCalledWith("Explain this table");
  });
});

describe("StepTimeline", () => {
  it("shows a row per line, expands its detail and colours its status", () => {
    render(
      <StepTimeline
        steps={[
          line(),
          line({ id: "s1-c0", tool: "seed", executionStatus: "refused" }),
          line({
            id: "s2-c0",
            tool: "score",
            executionStatus: "failed",
            verification: { status: "missing" },
          }),
        ]}
      />,
    );
    expect(screen.getAllByText("schema=public → 12 tables")).toHaveLength(3);
    expect(screen.getByText("succeeded")).toHaveClass("text-status-success");
    expect(screen.getByText("refused")).toHaveClass("text-status-warning");
    expect(screen.getByText("failed")).toHaveClass("text-status-error");
    expect(screen.getByText("Verification missing")).toBeInTheDocument();
    expect(screen.queryByText('{"tables":12}')).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Expand inspect_schema" }));
    expect(screen.getByText('{"tables":12}').tagName).toBe("PRE");
  });

  const refused = [line(), line({ id: "s1-c0", tool: "seed_target", executionStatus: "refused" })];
  it.each([
    ["completed", "", [], "Run complete", false],
    ["max-steps", "", [], "Reached the step limit — ask to continue.", true],
    ["failed", "", [], "The run stopped early. Showing partial results.", true],
    ["completed", " with a refused step", refused, REFUSED_RUN_TEXT, true],
    [
      "failed",
      " with a refused step",
      refused,
      "The run stopped early. Showing partial results.",
      true,
    ],
  ] as const)("a %s run%s reads %s", (runStatus, _with, steps, text, warning) => {
    render(<StepTimeline steps={steps} runStatus={runStatus} />);
    expect(screen.getByText(text).classList.contains("text-status-warning")).toBe(warning);
    if (steps.length > 0) expect(screen.queryByText("Run complete")).not.toBeInTheDocument();
  });
});

describe("result cards", () => {
  it("lists artifacts and evidence in words, sizes and short ids", () => {
    const id71 = "art_0123456" + "x".repeat(56) + "TAIL";
    render(
      <CopilotResultCards
        artifacts={[
          {
            artifactId: "a1",
            artifactType: "population_plan",
            mediaType: "application/json",
            dataClass: "synthetic",
            byteLength: 10_239,
            capabilityId: "corvane.plan",
          },
          {
            artifactId: "a2",
            artifactType: "seed-report",
            mediaType: "application/json",
            dataClass: "metadata",
            byteLength: 1_048_576,
            capabilityId: "corvane.seed",
          },
        ]}
        evidence={[{ artifactId: id71, relationship: "derived-from" }]}
      />,
    );
    expect(screen.getByText("2 artifacts")).toBeInTheDocument();
    expect(screen.getByText("Population Plan")).toBeInTheDocument();
    expect(screen.getByText("10.0 KB")).toBeInTheDocument();
    expect(screen.getByText("1.0 MB")).toBeInTheDocument();
    expect(screen.getByText("synthetic")).toHaveAttribute(
      "title",
      "Data class synthetic · corvane.plan · a1",
    );
    expect(screen.getByText("Derived From")).toBeInTheDocument();
    expect(screen.getByText("art_012345…TAIL")).toHaveAttribute("title", id71);
  });

  it("shows nothing without artifacts, evidence or a verification", () => {
    const { container } = render(<CopilotResultCards artifacts={[]} evidence={[]} />);
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    [
      { status: "passed", summary: "3 rows", evidenceCount: 1 },
      "Verified · 3 rows · 1 evidence reference",
      false,
    ],
    [{ status: "failed", evidenceCount: 2 }, "Verification failed · 2 evidence references", true],
    [{ status: "missing" }, "Verification missing", true],
    [{ status: "pending" }, "Verification pending", false],
    [{ status: "not-required" }, "Verification not required", false],
  ] as const)("verification %j reads %s", (verification, text, warning) => {
    render(<VerificationCard verification={verification} />);
    expect(screen.getByText(text).classList.contains("text-status-warning")).toBe(warning);
  });
});
