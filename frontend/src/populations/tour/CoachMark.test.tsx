import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ReactNode } from "react";
import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import { CoachMark, EXIT_MS, type CoachMarkProps } from "./CoachMark.tsx";

const MARK_HEIGHT = 100;
let anchor: HTMLElement;
let anchorBox = { left: 40, top: 100, height: 30 };

function box(left: number, top: number, width: number, height: number) {
  return new DOMRect(left, top, width, height);
}

/** A page shortcut on Escape, as the page registers them. */
function PageEscape({ onPress, capture }: { onPress: () => void; capture?: boolean }) {
  useShortcut({ chord: "escape", scope: "surface", capture, handler: onPress });
  return null;
}

function show(props: Partial<CoachMarkProps> = {}, page?: ReactNode) {
  const calls = { onNext: vi.fn(), onDismiss: vi.fn() };
  // The mark takes its keys through the page's keyboard registry.
  const view = render(
    <ChordProvider>
      {page}
      <CoachMark
        anchor={{ current: anchor }}
        title="Learn its shape"
        body="Corvane reads every table and foreign key."
        step={{ index: 2, total: 4 }}
        persistKey="tour"
        {...calls}
        {...props}
      />
    </ChordProvider>,
  );
  return { ...calls, ...view };
}

const mark = () => screen.queryByRole("dialog");
const position = () => ({ left: mark()?.style.left, top: mark()?.style.top });

beforeEach(() => {
  anchor = document.body.appendChild(document.createElement("div"));
  anchorBox = { left: 40, top: 100, height: 30 };
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (
    this: HTMLElement,
  ) {
    if (this === anchor) return box(anchorBox.left, anchorBox.top, 120, anchorBox.height);
    if (this.getAttribute("role") === "dialog") return box(0, 0, 280, MARK_HEIGHT);
    if (this.hasAttribute("data-window-bottom-bar")) return box(0, 768 - 24, 1024, 24);
    return box(0, 0, 0, 0);
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  anchor.remove();
});

describe("CoachMark", () => {
  it("is a 280 px dialog in the page body, named by its title, with its counter and buttons", () => {
    show();
    const dialog = screen.getByRole("dialog", { name: "Learn its shape" });
    expect(dialog.parentElement).toBe(document.body);
    expect(dialog.style.width).toBe("280px");
    expect(dialog).toHaveTextContent("Corvane reads every table and foreign key.");
    expect(dialog).toHaveTextContent("2/4");
    expect(screen.getByRole("button", { name: "Skip tour" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Next" })).toBeInTheDocument();
    expect(dialog.style.visibility).toBe("visible");
  });

  it.each([
    ["with room below: 8 px under the anchor", 100, "138px"],
    [
      "room for itself below: under it",
      768 - 12 - 8 - MARK_HEIGHT - 30,
      `${768 - 12 - MARK_HEIGHT}px`,
    ],
    [
      "80 px left below, too few for it: 8 px above it",
      768 - 80 - 30,
      `${768 - 80 - 38 - MARK_HEIGHT}px`,
    ],
    [
      "50 px above the window's bottom: 8 px above it",
      768 - 50 - 30,
      `${768 - 80 - 8 - MARK_HEIGHT}px`,
    ],
  ])("places itself %s", (_name, top, expected) => {
    anchorBox = { left: 40, top, height: 30 };
    show();
    expect(position()).toEqual({ left: "40px", top: expected });
  });

  it("keeps clear of the bar along the window's bottom", () => {
    const bar = document.body.appendChild(document.createElement("footer"));
    bar.setAttribute("data-window-bottom-bar", "");
    // Room for it above the window's bottom, but not above the bar.
    anchorBox = { left: 40, top: 768 - 12 - 8 - MARK_HEIGHT - 30, height: 30 };
    show();
    expect(position()).toEqual({ left: "40px", top: `${anchorBox.top - 8 - MARK_HEIGHT}px` });
    bar.remove();
  });

  it("moves left only as far as a margin from the window's right edge needs", () => {
    anchorBox = { left: 1024 - 100, top: 100, height: 30 };
    show();
    expect(position()).toEqual({ left: `${1024 - 12 - 280}px`, top: "138px" });
  });

  it("is placed again when any container scrolls and when the window resizes", () => {
    const scroller = document.body.appendChild(document.createElement("div"));
    show();
    anchorBox = { left: 60, top: 20, height: 30 };
    fireEvent.scroll(scroller);
    expect(position()).toEqual({ left: "60px", top: "58px" });
    anchorBox = { left: 30, top: 200, height: 30 };
    fireEvent(window, new Event("resize"));
    expect(position()).toEqual({ left: "30px", top: "238px" });
    scroller.remove();
  });

  it("carries the product accent of the frame its anchor lies in", () => {
    const frame = document.body.appendChild(document.createElement("div"));
    frame.setAttribute("data-product-accent", "mint");
    frame.appendChild(anchor);
    show();
    expect(mark()).toHaveAttribute("data-product-accent", "mint");
    frame.remove();
  });

  it("marks the anchor while shown and puts its own values back afterwards", () => {
    anchor.style.outline = "1px dashed red";
    anchor.setAttribute("data-coach-anchor", "old");
    const view = show();
    expect(anchor.style.outline).toBe("2px solid var(--shell-accent-current)");
    expect(anchor.style.outlineOffset).toBe("2px");
    expect(anchor).toHaveAttribute("data-coach-anchor", "true");
    view.unmount();
    expect(anchor.style.outline).toBe("1px dashed red");
    expect(anchor.style.outlineOffset).toBe("");
    expect(anchor).toHaveAttribute("data-coach-anchor", "old");
  });

  it("runs only the first action, then leaves after EXIT_MS and frees the anchor", () => {
    vi.useFakeTimers();
    const view = show();
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fireEvent.click(screen.getByRole("button", { name: "Skip tour" }));
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(view.onNext).toHaveBeenCalledTimes(1);
    expect(view.onDismiss).not.toHaveBeenCalled();
    expect(mark()).toHaveClass("animate-coach-mark-out");
    act(() => vi.advanceTimersByTime(EXIT_MS));
    expect(mark()).toBeNull();
    expect(anchor).not.toHaveAttribute("data-coach-anchor");
    expect(anchor.style.outline).toBe("");
  });

  it("skips on Escape, heard on the document before the page's own handlers", () => {
    const order: string[] = [];
    const pageHandler = () => order.push(view.onDismiss.mock.calls.length ? "after" : "before");
    document.body.addEventListener("keydown", pageHandler);
    const view = show();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(view.onDismiss).toHaveBeenCalledTimes(1);
    expect(order).toEqual(["after"]);
    document.body.removeEventListener("keydown", pageHandler);
  });

  it("gets Escape through the registry before the page's shortcuts, then gives it back", () => {
    vi.useFakeTimers();
    const order: string[] = [];
    const view = show(
      { onDismiss: () => order.push("skip") },
      <>
        <PageEscape capture onPress={() => order.push("page first")} />
        <PageEscape onPress={() => order.push("page after")} />
      </>,
    );
    fireEvent.keyDown(document.body, { key: "Escape" });
    // A shortcut that would take Escape first waits while the mark is shown; the rest still run.
    expect(order).toEqual(["skip", "page after"]);
    act(() => vi.advanceTimersByTime(EXIT_MS));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(order).toEqual(["skip", "page after", "page first"]);
    view.unmount();
  });

  it("hides instead of sitting at 0,0 when its anchor is not on the page", async () => {
    anchor.remove();
    const view = show();
    expect(mark()).toBeNull();
    expect(screen.queryByRole("dialog", { hidden: true })).not.toBeVisible();
    // Once the anchor joins the page, the mark shows beside it.
    document.body.appendChild(anchor);
    await waitFor(() => expect(mark()).toHaveStyle({ left: "40px", top: "138px" }));
    view.unmount();
    show({ anchor: { current: null } });
    expect(mark()).toBeNull();
  });
});
