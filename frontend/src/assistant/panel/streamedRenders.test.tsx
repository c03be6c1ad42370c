import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import type { MessageView, ThreadView } from "../host/threadViews.ts";
import { CopilotPanel, type CopilotPanelProps } from "./CopilotPanel.tsx";
import { BLOCKS_PER_FRAME } from "./StreamedText.tsx";

// Renders of the panel's parts while an answer streams, counted by the part.
const renders = vi.hoisted(() => ({ text: 0, header: 0 }));
vi.mock("./StreamedText.tsx", async (original) => {
  const actual = await original<typeof import("./StreamedText.tsx")>();
  return {
    ...actual,
    StreamedText: (props: Parameters<typeof actual.StreamedText>[0]) => {
      renders.text += 1;
      return actual.StreamedText(props);
    },
  };
});
vi.mock("./Header.tsx", async (original) => {
  const actual = await original<typeof import("./Header.tsx")>();
  return {
    ...actual,
    Header: (props: Parameters<typeof actual.Header>[0]) => {
      renders.header += 1;
      return actual.Header(props);
    },
  };
});

const noop = () => {};

function panelProps(messages: MessageView[], streaming: boolean): CopilotPanelProps {
  const thread: ThreadView = {
    id: "t1",
    title: "Orders",
    mode: "ask",
    archived: false,
    updatedAt: "2026-12-16T10:00:00Z",
    messages,
  };
  return {
    activeThread: thread,
    threads: [thread],
    streaming,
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
    onDraftChange: noop,
    onSubmit: noop,
    onPlan: noop,
    onRunPlan: noop,
    onCancelPlan: noop,
    onSetMode: noop,
    onNewThread: noop,
    onSwitchThread: noop,
    onArchiveThread: noop,
    onUnarchiveThread: noop,
    onClearCurrent: noop,
    onRemovePin: noop,
    onDismissRunNotice: noop,
    onPendingInputConsumed: noop,
  };
}

/** Renders per piece of an answer streamed into a thread of that many messages. */
async function rendersPerPiece(length: number) {
  const history: MessageView[] = Array.from({ length }, (_, at) => ({
    id: `m${at}`,
    role: at % 2 === 0 ? "user" : "assistant",
    content: `Message ${at}`,
  }));
  const tree = (answer: string) => (
    <ChordProvider>
      <CopilotPanel
        {...panelProps([...history, { id: "a", role: "assistant", content: answer }], true)}
      />
    </ChordProvider>
  );
  let answer = "Rows";
  const view = render(tree(answer));
  // The earlier messages of a long thread come in a frame later.
  await act(() => new Promise((resolve) => setTimeout(resolve, 100)));
  renders.text = 0;
  renders.header = 0;
  const pieces = 10;
  for (let piece = 0; piece < pieces; piece += 1) {
    answer += ` and ${piece}`;
    await act(async () => view.rerender(tree(answer)));
  }
  view.unmount();
  return { text: renders.text / pieces, header: renders.header / pieces };
}

describe("an answer streamed into the open panel", () => {
  it.each([10, 100])(
    "draws only the growing message, and the panel once, per piece (%i messages)",
    async (length) => {
      expect(await rendersPerPiece(length)).toEqual({ text: 1, header: 1 });
    },
  );
});

describe("a 5 MB answer", () => {
  it("is drawn in parts: its newest blocks at once, a few earlier ones a frame", async () => {
    vi.useFakeTimers();
    const { StreamedText } = await import("./StreamedText.tsx");
    const piece = `${"word ".repeat(199)}done `;
    const text = piece.repeat(5000);
    const { container } = render(<StreamedText text={text} />);
    const parts = () => [...container.querySelectorAll("p > span:not([aria-hidden])")];
    // At first only the newest blocks and the block still open.
    expect(parts().length).toBeLessThanOrEqual(BLOCKS_PER_FRAME + 1);
    expect(
      text.endsWith(
        parts()
          .map((part) => part.textContent)
          .join(""),
      ),
    ).toBe(true);
    // Each later commit adds a few blocks at most.
    let mostAdded = 0;
    const observer = new MutationObserver((records) => {
      const added = records.reduce((sum, record) => sum + record.addedNodes.length, 0);
      mostAdded = Math.max(mostAdded, added);
    });
    observer.observe(container, { childList: true, subtree: true });
    for (let frame = 0; container.querySelector("[aria-hidden]") !== null; frame += 1) {
      expect(frame).toBeLessThan(1000);
      await act(() => vi.advanceTimersByTimeAsync(60));
    }
    observer.disconnect();
    vi.useRealTimers();
    expect(mostAdded).toBeGreaterThan(0);
    expect(mostAdded).toBeLessThanOrEqual(BLOCKS_PER_FRAME);
    expect(
      parts()
        .map((part) => part.textContent)
        .join(""),
    ).toBe(text);
    expect(Math.max(...parts().map((part) => part.textContent.length))).toBeLessThan(2100);
  }, 30_000);

  it("arriving faster than it is laid out is drawn a few blocks a frame behind", async () => {
    vi.useFakeTimers();
    const { StreamedText } = await import("./StreamedText.tsx");
    const piece = `${"word ".repeat(199)}done `;
    const view = render(<StreamedText text={piece} />);
    const parts = () => [...view.container.querySelectorAll("p > span:not([aria-hidden])")];
    const text = piece.repeat(500);
    view.rerender(<StreamedText text={text} />);
    const drawn = parts()
      .map((part) => part.textContent)
      .join("");
    expect(parts().length).toBeLessThanOrEqual(BLOCKS_PER_FRAME);
    expect(text.startsWith(drawn)).toBe(true);
    for (
      let frame = 0;
      parts()
        .map((part) => part.textContent)
        .join("") !== text;
      frame += 1
    ) {
      expect(frame).toBeLessThan(200);
      const before = parts().length;
      await act(() => vi.advanceTimersByTimeAsync(60));
      expect(parts().length - before).toBeLessThanOrEqual(BLOCKS_PER_FRAME + 1);
    }
    vi.useRealTimers();
  });
});
