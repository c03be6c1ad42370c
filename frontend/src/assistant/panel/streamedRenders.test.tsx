import { act, render } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import type { MessageView, ThreadView } from "../host/threadViews.ts";
import { CopilotPanel, type CopilotPanelProps } from "./CopilotPanel.tsx";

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
  it("is drawn in parts, those before the last laid out only once in view", async () => {
    const { StreamedText } = await import("./StreamedText.tsx");
    const piece = `${"word ".repeat(199)}done `;
    const text = piece.repeat(5000);
    const { container } = render(<StreamedText text={text} />);
    const parts = [...container.querySelectorAll("p > span")];
    expect(parts.length).toBeGreaterThan(1000);
    expect(parts.map((part) => part.textContent).join("")).toBe(text);
    expect(Math.max(...parts.map((part) => part.textContent.length))).toBeLessThan(2100);
    const skipped = parts.filter((part) => part.className.includes("content-visibility:auto"));
    expect(skipped).toEqual(parts.slice(0, -1));
  });
});
