import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ToastProvider } from "../kit/toast/ToastProvider.tsx";
import { retryingDialog, type DialogProps } from "./retryingDialog.tsx";

function Dialog({ open }: DialogProps) {
  return open ? <p>dialog open</p> : null;
}

const FAILED = "The dialog could not be loaded. Press Ctrl+K to try again.";

function setUp(answers: ("fail" | "load")[]) {
  const load = vi.fn(() =>
    answers.shift() === "fail"
      ? Promise.reject<{ Dialog: typeof Dialog }>(new TypeError("Failed to fetch"))
      : Promise.resolve({ Dialog }),
  );
  const Retrying = retryingDialog(load, "Dialog", FAILED);
  const opened = { set: (_open: boolean) => {} };
  function Frame() {
    const [open, setOpen] = useState(false);
    opened.set = setOpen;
    return (
      <ToastProvider>
        <p>{open ? "frame: open" : "frame: closed"}</p>
        <Retrying open={open} onOpenChange={setOpen} />
      </ToastProvider>
    );
  }
  render(<Frame />);
  return { load, open: () => act(async () => opened.set(true)) };
}

describe("retryingDialog", () => {
  it("says a failed load, closes, and loads again on the next opening", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { load, open } = setUp(["fail", "fail", "load"]);
    for (let tries = 1; tries <= 2; tries += 1) {
      await open();
      await vi.waitFor(() => expect(screen.getAllByText(FAILED)).toHaveLength(tries));
      expect(screen.getByText("frame: closed")).toBeInTheDocument();
      expect(load).toHaveBeenCalledTimes(tries);
    }
    await open();
    expect(await screen.findByText("dialog open")).toBeInTheDocument();
    expect(load).toHaveBeenCalledTimes(3);
  });

  it("loads a dialog that loaded once only once", async () => {
    const { load, open } = setUp(["load"]);
    await open();
    expect(await screen.findByText("dialog open")).toBeInTheDocument();
    await open();
    expect(load).toHaveBeenCalledTimes(1);
  });
});
