import { act, render, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import type { MessageView, ThreadView } from "../host/threadViews.ts";
import { CopilotPanel, type CopilotPanelProps } from "./CopilotPanel.tsx";
import { GROUP_BLOCKS } from "./textBlocks.ts";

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
  it("is drawn in parts: the newest at once, the earlier a part a frame, each laid out once in view", async () => {
    const { StreamedText } = await import("./StreamedText.tsx");
    const piece = `${"word ".repeat(199)}done `;
    const text = piece.repeat(5000);
    const { container } = render(<StreamedText text={text} />);
    // The blocks: those of the groups, then the one still open.
    const parts = () => [
      ...container.querySelectorAll("p > span:not([aria-hidden]) > span, p > span:last-child"),
    ];
    const groups = () => [
      ...container.querySelectorAll("p > span:not([aria-hidden]):not(:last-child)"),
    ];
    // At first only the newest group of blocks and the block still open.
    expect(parts().length).toBeLessThanOrEqual(GROUP_BLOCKS + 1);
    expect(parts().at(-1)?.textContent).toBe(text.slice(-parts().at(-1)!.textContent.length));
    // Each later commit adds one group at most.
    let mostAdded = 0;
    const observer = new MutationObserver((records) => {
      const spans = (node: Node) =>
        node instanceof Element ? node.querySelectorAll("span").length + 1 : 0;
      const added = records.reduce(
        (sum, record) => [...record.addedNodes].reduce((count, node) => count + spans(node), sum),
        0,
      );
      mostAdded = Math.max(mostAdded, added);
    });
    observer.observe(container, { childList: true, subtree: true });
    await waitFor(() => expect(container.querySelector("p > span[aria-hidden]")).toBeNull(), {
      timeout: 15_000,
    });
    observer.disconnect();
    expect(mostAdded).toBeGreaterThan(0);
    expect(mostAdded).toBeLessThanOrEqual(GROUP_BLOCKS + 1);
    expect(
      parts()
        .map((part) => part.textContent)
        .join(""),
    ).toBe(text);
    expect(Math.max(...parts().map((part) => part.textContent.length))).toBeLessThan(2100);
    const skipped = (part: Element) => (part as HTMLElement).style.contentVisibility === "auto";
    expect(parts().filter(skipped)).toEqual(parts().slice(0, -1));
    // Out of view, whole groups are skipped: a change to the open block lays out the groups.
    expect(groups().filter(skipped)).toEqual(groups());
    expect(groups().length).toBe(Math.ceil((parts().length - 1) / GROUP_BLOCKS));
  }, 20_000);
});
