import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import type { ThreadView } from "../host/threadViews.ts";
import { ThreadList, type ThreadListProps } from "./ThreadList.tsx";
import { UnavailableArea } from "./UnavailableArea.tsx";

const NOW = Date.parse("2026-12-16T12:00:00Z");
const thread = (id: string, minutesAgo: number, archived = false): ThreadView => ({
  id,
  title: `Thread ${id}`,
  mode: "ask",
  archived,
  updatedAt: new Date(NOW - minutesAgo * 60_000).toISOString(),
  messages: id === "a" ? [{ id: "m", role: "user", content: "q" }] : [],
});

function setup(overrides: Partial<ThreadListProps> = {}) {
  const props: ThreadListProps = {
    threads: [thread("old", 90), thread("a", 5), thread("gone", 1, true)],
    activeId: "a",
    showArchived: false,
    now: NOW,
    onShowArchivedChange: vi.fn(),
    onBack: vi.fn(),
    onNewThread: vi.fn(),
    onSwitchThread: vi.fn(),
    onArchiveThread: vi.fn(),
    onUnarchiveThread: vi.fn(),
    ...overrides,
  };
  render(<ThreadList {...props} />);
  return props;
}

const rows = () => within(screen.getByRole("region", { name: "Threads" })).getAllByRole("listitem");

describe("ThreadList", () => {
  it("lists the threads newest first, marks the active one and hides archived ones", () => {
    setup();
    expect(rows().map((row) => row.textContent)).toEqual([
      "● Thread a1 message · 5m agoArchive",
      "Thread old0 messages · 1h agoArchive",
    ]);
  });

  it("shows archived threads when asked, with an unarchive button", () => {
    const props = setup({ showArchived: true });
    expect(rows()).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Unarchive thread" }));
    expect(props.onUnarchiveThread).toHaveBeenCalledWith("gone");
    fireEvent.click(screen.getAllByRole("button", { name: "Archive thread" })[0]);
    expect(props.onArchiveThread).toHaveBeenCalledWith("a");
    fireEvent.click(screen.getByRole("checkbox", { name: "Show archived" }));
    expect(props.onShowArchivedChange).toHaveBeenCalledWith(false);
  });

  it("switches, goes back and starts a new thread", () => {
    const props = setup();
    fireEvent.click(screen.getByText("Thread old"));
    expect(props.onSwitchThread).toHaveBeenCalledWith("old");
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(props.onBack).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "New thread" }));
    expect(props.onNewThread).toHaveBeenCalledTimes(1);
  });

  it("says when there are no conversations", () => {
    setup({ threads: [thread("gone", 1, true)] });
    expect(screen.getByText("No conversations yet.")).toBeInTheDocument();
  });
});

describe("UnavailableArea", () => {
  const ENGINE =
    "Validation, generation, monitoring, and other deterministic engine work remain available in the product.";
  it.each([
    [{ code: "loading" }, "Checking what Vantry can do", false],
    [{ code: "thermal-pressure" }, "Model work is paused for this device", true],
    [{ code: "provider-unavailable" }, "Vantry is in engine-only mode", true],
    [{ code: "x", band: "engine-only" }, "Vantry is in engine-only mode", true],
    [{ code: "autonomy-policy-blocked" }, "Run isn’t available here", false],
  ])("for %j is titled %s", (fields, title, engineWork) => {
    render(
      <UnavailableArea label="Run" state={{ available: false, reason: "Because.", ...fields }} />,
    );
    expect(screen.getByRole("heading", { name: title })).toBeInTheDocument();
    expect(screen.getByText("Because.")).toBeInTheDocument();
    expect(screen.queryByText(ENGINE) !== null).toBe(engineWork);
  });

  it("links the remedy only with both a label and a link", () => {
    const view = render(
      <UnavailableArea
        label="Ask"
        state={{ available: false, remedyLabel: "Set up a provider", remedyHref: "#/s" }}
      />,
    );
    expect(screen.getByRole("link", { name: "Set up a provider →" })).toHaveAttribute(
      "href",
      "#/s",
    );
    view.rerender(
      <UnavailableArea
        label="Ask"
        state={{ available: false, remedyLabel: "Set up a provider" }}
      />,
    );
    expect(screen.queryByRole("link")).not.toBeInTheDocument();
  });
});
