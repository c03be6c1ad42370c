import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { kvStore } from "../../host/kvStore.ts";
import type { DockRecord, DockTab } from "../types.ts";
import { BottomDock } from "./BottomDock.tsx";

const KEY = "test:bottom-dock";
const TABS: DockTab[] = [
  { id: "a", label: "Run output", content: "content a", badge: 3 },
  { id: "b", label: "Logs", content: "content b" },
];

// A complete record.
const rec = (open: boolean, activeTabId: string, height: number): DockRecord => ({
  open,
  activeTabId,
  height,
});

function stored(): unknown {
  return kvStore.getJSON(KEY);
}

beforeEach(() => {
  kvStore.remove(KEY);
});

describe("BottomDock stored record", () => {
  const cases: [string, unknown, DockRecord][] = [
    ["nothing stored", undefined, rec(false, "a", 240)],
    ["junk text", "{not json", rec(false, "a", 240)],
    ["a list", [true, "b", 300], rec(false, "a", 240)],
    ['{"open": true} alone', { open: true }, rec(false, "a", 240)],
    ["a text open", { open: "true", activeTabId: "b", height: 300 }, rec(false, "a", 240)],
    ["a text height", { open: true, activeTabId: "b", height: "300" }, rec(false, "a", 240)],
    ["a complete record", rec(true, "b", 300), rec(true, "b", 300)],
    ["an unknown tab", rec(true, "zz", 300), rec(true, "a", 300)],
    ["height 100", rec(true, "b", 100), rec(true, "b", 240)],
    ["height 500", rec(true, "b", 500), rec(true, "b", 240)],
    ["height at the minimum", rec(false, "b", 160), rec(false, "b", 160)],
    ["height at the maximum", rec(false, "a", 480), rec(false, "a", 480)],
  ];
  it.each(cases)("%s: ends storing a complete record", (_name, value, expected) => {
    if (value !== undefined) kvStore.set(KEY, value);
    render(<BottomDock storageKey={KEY} tabs={TABS} />);
    expect(stored()).toEqual(expected);
    expect(screen.getByTestId("bottom-dock")).toHaveAttribute("data-open", String(expected.open));
  });

  it("a controlled dock keeps its owner's open state over the record", () => {
    kvStore.set(KEY, { open: false, activeTabId: "b", height: 300 });
    render(<BottomDock storageKey={KEY} tabs={TABS} open />);
    expect(stored()).toEqual({ open: true, activeTabId: "b", height: 300 });
    expect(screen.getByTestId("bottom-dock-content")).toHaveTextContent("content b");
  });
});

describe("BottomDock controls", () => {
  it("an uncontrolled toggle applies and reports; a controlled one only reports", () => {
    const onOpenChange = vi.fn();
    const { rerender } = render(
      <BottomDock storageKey={KEY} tabs={TABS} onOpenChange={onOpenChange} />,
    );
    const toggle = screen.getByTestId("bottom-dock-toggle");
    expect(toggle).toHaveAccessibleName("Expand bottom dock");
    fireEvent.click(toggle);
    expect(onOpenChange).toHaveBeenLastCalledWith(true);
    expect(screen.getByTestId("bottom-dock")).toHaveAttribute("data-open", "true");
    expect(toggle).toHaveAccessibleName("Collapse bottom dock");

    rerender(<BottomDock storageKey={KEY} tabs={TABS} open onOpenChange={onOpenChange} />);
    fireEvent.click(toggle);
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
    expect(screen.getByTestId("bottom-dock")).toHaveAttribute("data-open", "true");
  });

  it("choosing a tab on a closed dock selects it and opens the dock", () => {
    const onActiveTabChange = vi.fn();
    render(<BottomDock storageKey={KEY} tabs={TABS} onActiveTabChange={onActiveTabChange} />);
    expect(screen.queryByTestId("bottom-dock-content")).toBeNull();
    const tab = screen.getByTestId("bottom-dock-tab-b");
    expect(tab).toHaveAttribute("aria-selected", "false");
    fireEvent.click(tab);
    expect(onActiveTabChange).toHaveBeenCalledWith("b");
    expect(tab).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("tabpanel", { name: "LOGS" })).toHaveTextContent("content b");
    expect(stored()).toEqual({ open: true, activeTabId: "b", height: 240 });
  });

  it("shows upper-case labels with their badge in a labelled tab list", () => {
    render(<BottomDock storageKey={KEY} tabs={TABS} defaultOpen defaultActiveTabId="b" />);
    const list = screen.getByRole("tablist", { name: "Bottom dock tabs" });
    expect(list).toContainElement(screen.getByTestId("bottom-dock-tab-a"));
    expect(screen.getByTestId("bottom-dock-tab-a")).toHaveTextContent("RUN OUTPUT3");
    expect(screen.getByTestId("bottom-dock-tab-b")).toHaveAttribute("aria-selected", "true");
  });

  it("dragging the separator grows by the upward distance within the limits", () => {
    render(<BottomDock storageKey={KEY} tabs={TABS} defaultOpen minHeight={200} maxHeight={400} />);
    const handle = screen.getByTestId("bottom-dock-resize-handle");
    const height = () => (stored() as { height: number }).height;
    fireEvent.mouseDown(handle, { clientY: 500 });
    fireEvent.mouseMove(window, { clientY: 450 });
    expect(height()).toBe(290);
    fireEvent.mouseMove(window, { clientY: 100 });
    expect(height()).toBe(400);
    fireEvent.mouseMove(window, { clientY: 900 });
    expect(height()).toBe(200);
    fireEvent.mouseMove(window, { clientY: 480 });
    fireEvent.mouseUp(window);
    fireEvent.mouseMove(window, { clientY: 0 });
    expect(height()).toBe(260);
  });
});
