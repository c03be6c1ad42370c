import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";

import { requestWindowClose } from "../titlebar/closeGuard.ts";
import { CLOSE_DURING_RUN_TITLE, CloseDuringRunGuard } from "./CloseDuringRunGuard.tsx";

afterEach(() => {
  delete window.__SHELL__;
});

function shellWindow() {
  const close = vi.fn(() => Promise.resolve());
  window.__SHELL__ = { window: { getCurrentWindow: () => ({ close }) } };
  return close;
}

/** A guard whose run goes on (or not) as `running` says, asked either way. */
function guard(running: boolean) {
  return <CloseDuringRunGuard endsRun={async () => running} endsRunNow={() => running} />;
}

const dialog = () => screen.queryByRole("dialog", { name: CLOSE_DURING_RUN_TITLE });

/** The unload the host starts before a close of its own: whether the page held it. */
function beforeUnload(): boolean {
  // jsdom makes no BeforeUnloadEvent of its own.
  const event = new Event("beforeunload", { cancelable: true });
  act(() => {
    window.dispatchEvent(event);
  });
  return event.defaultPrevented;
}

describe("CloseDuringRunGuard", () => {
  it("closes at once when no run would end", async () => {
    const close = shellWindow();
    render(guard(false));
    await act(() => requestWindowClose());
    expect(close).toHaveBeenCalledTimes(1);
    expect(dialog()).toBeNull();
  });

  it("asks first when a run would end: keep open, then close anyway", async () => {
    const user = userEvent.setup();
    const close = shellWindow();
    render(guard(true));

    let closing = requestWindowClose();
    const keep = await screen.findByRole("button", { name: "Keep Corvane open" });
    expect(keep).toHaveFocus();
    await user.click(keep);
    await act(() => closing);
    expect(close).not.toHaveBeenCalled();
    expect(dialog()).toBeNull();
    // Kept open: a close from outside is still held.
    expect(beforeUnload()).toBe(true);
    await user.click(await screen.findByRole("button", { name: "Keep Corvane open" }));

    closing = requestWindowClose();
    await user.keyboard("{Escape}");
    await act(() => closing);
    expect(close).not.toHaveBeenCalled();

    closing = requestWindowClose();
    await user.click(await screen.findByRole("button", { name: "Close anyway" }));
    await act(() => closing);
    expect(close).toHaveBeenCalledTimes(1);
    // The unload of the close that follows is not held: the page asked once.
    expect(beforeUnload()).toBe(false);
    expect(dialog()).toBeNull();
  });

  it("lets the window close once it is gone", async () => {
    const close = shellWindow();
    const { unmount } = render(guard(true));
    unmount();
    await act(() => requestWindowClose());
    expect(close).toHaveBeenCalledTimes(1);
    expect(beforeUnload()).toBe(false);
  });
});

describe("CloseDuringRunGuard on a close from outside the page", () => {
  it("lets the unload go when no run would end", () => {
    const close = shellWindow();
    render(guard(false));
    expect(beforeUnload()).toBe(false);
    expect(dialog()).toBeNull();
    expect(close).not.toHaveBeenCalled();
  });

  it("holds it during a run and asks: keep open, then close anyway closes once", async () => {
    const user = userEvent.setup();
    const close = shellWindow();
    render(guard(true));

    expect(beforeUnload()).toBe(true);
    await user.click(await screen.findByRole("button", { name: "Keep Corvane open" }));
    expect(dialog()).toBeNull();
    expect(close).not.toHaveBeenCalled();

    // Asked again (and twice in a row: one dialog).
    expect(beforeUnload()).toBe(true);
    expect(beforeUnload()).toBe(true);
    await screen.findByRole("dialog", { name: CLOSE_DURING_RUN_TITLE });
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    await user.click(screen.getByRole("button", { name: "Close anyway" }));
    expect(close).toHaveBeenCalledTimes(1);
    // The host asks the page once more before that close: it goes.
    expect(beforeUnload()).toBe(false);
    expect(dialog()).toBeNull();
    expect(close).toHaveBeenCalledTimes(1);
  });
});
