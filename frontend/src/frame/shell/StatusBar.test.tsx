import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { BRIDGE_ONLINE_MARK } from "./onlineShownMark.ts";
import { StatusBar } from "./StatusBar.tsx";

describe("StatusBar", () => {
  const cases: [string, boolean, string, string][] = [
    ["online", false, "", "online"],
    ["online", true, "Bridge online", "online"],
    ["degraded", false, "Realtime offline", "degraded"],
    ["connecting", false, "Bridge connecting…", "connecting"],
    ["offline", false, "Bridge offline", "offline"],
    ["", false, "Bridge offline", "offline"],
    ["starting", true, "Bridge offline", "offline"],
  ];
  it.each(cases)("%j (showWhenHealthy %s) reads %j", (status, showWhenHealthy, label, shown) => {
    render(<StatusBar bridgeStatus={status} showWhenHealthy={showWhenHealthy} />);
    const indicator = screen.getByTestId("status-bar-bridge");
    expect(indicator).toHaveTextContent(label === "" ? /^$/ : label);
    expect(indicator).toHaveAttribute("data-status", shown);
  });

  it("prefers start and end over the left and right slots", () => {
    render(
      <StatusBar
        bridgeStatus="online"
        start="S"
        leftSlot="L"
        centerSlot="C"
        end="E"
        rightSlot="R"
      />,
    );
    expect(screen.getByTestId("status-bar-start")).toHaveTextContent(/^S$/);
    expect(screen.getByTestId("status-bar-end")).toHaveTextContent(/^E$/);
    expect(screen.getByTestId("status-bar")).toHaveTextContent("C");
  });
});

describe("the mark of the Bridge first shown online", () => {
  let frames: Map<number, FrameRequestCallback>;
  let next: number;
  const paint = () =>
    act(() => {
      const due = [...frames.values()];
      frames.clear();
      for (const callback of due) callback(performance.now());
    });
  const marks = () => performance.getEntriesByName(BRIDGE_ONLINE_MARK).length;

  beforeEach(() => {
    frames = new Map();
    next = 0;
    performance.clearMarks(BRIDGE_ONLINE_MARK);
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
      frames.set(++next, callback);
      return next;
    });
    vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("is taken once, in the second frame after the indicator says online", () => {
    const view = render(<StatusBar bridgeStatus="connecting" />);
    paint();
    expect(marks()).toBe(0);
    view.rerender(<StatusBar bridgeStatus="online" />);
    paint();
    expect(marks()).toBe(0);
    paint();
    expect(marks()).toBe(1);
    view.rerender(<StatusBar bridgeStatus="offline" />);
    view.rerender(<StatusBar bridgeStatus="online" />);
    paint();
    paint();
    expect(marks()).toBe(1);
  });

  it("waits for a frame that still shows online when the status left it before", () => {
    const view = render(<StatusBar bridgeStatus="online" />);
    paint();
    view.rerender(<StatusBar bridgeStatus="degraded" />);
    paint();
    paint();
    expect(marks()).toBe(0);
    view.rerender(<StatusBar bridgeStatus="online" />);
    paint();
    paint();
    expect(marks()).toBe(1);
  });
});
