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

const dialog = () => screen.queryByRole("dialog", { name: CLOSE_DURING_RUN_TITLE });

describe("CloseDuringRunGuard", () => {
  it("closes at once when no run would end", async () => {
    const close = shellWindow();
    render(<CloseDuringRunGuard endsRun={async () => false} />);
    await act(() => requestWindowClose());
    expect(close).toHaveBeenCalledTimes(1);
    expect(dialog()).toBeNull();
  });

  it("asks first when a run would end: keep open, then close anyway", async () => {
    const user = userEvent.setup();
    const close = shellWindow();
    render(<CloseDuringRunGuard endsRun={async () => true} />);

    let closing = requestWindowClose();
    const keep = await screen.findByRole("button", { name: "Keep Corvane open" });
    expect(keep).toHaveFocus();
    await user.click(keep);
    await act(() => closing);
    expect(close).not.toHaveBeenCalled();
    expect(dialog()).toBeNull();

    closing = requestWindowClose();
    await user.keyboard("{Escape}");
    await act(() => closing);
    expect(close).not.toHaveBeenCalled();

    closing = requestWindowClose();
    await user.click(await screen.findByRole("button", { name: "Close anyway" }));
    await act(() => closing);
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("lets the window close once it is gone", async () => {
    const close = shellWindow();
    const { unmount } = render(<CloseDuringRunGuard endsRun={async () => true} />);
    unmount();
    await act(() => requestWindowClose());
    expect(close).toHaveBeenCalledTimes(1);
  });
});
