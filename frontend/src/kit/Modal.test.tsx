import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";

import { Modal } from "./Modal";
import { ProductAccentProvider } from "./productAccent";

/** A button that opens a modal, rendered inside whatever `around` gives. */
function Opener({ around }: { around: (children: ReactNode) => ReactNode }) {
  const [open, setOpen] = useState(false);
  return around(
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <Modal open={open} onOpenChange={setOpen} title="Remove Synthetic Data">
        body
      </Modal>
    </>,
  );
}

type User = ReturnType<typeof userEvent.setup>;

function accentOfDialog(): string | null {
  const layer = screen.getByRole("dialog").closest("[data-product-accent]");
  return layer?.getAttribute("data-product-accent") ?? null;
}

describe("Modal", () => {
  it.each([
    { way: "Escape", close: (user: User) => user.keyboard("{Escape}") },
    {
      way: "the close button",
      close: (user: User) => user.click(screen.getByRole("button", { name: "Close" })),
    },
    {
      way: "a click on the backdrop",
      close: (user: User) => user.click(screen.getByRole("dialog").previousElementSibling!),
    },
  ])("asks to close on $way", async ({ close }) => {
    const user = userEvent.setup();
    const onOpenChange = vi.fn();
    render(<Modal open onOpenChange={onOpenChange} title="Settings" />);
    await close(user);
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("names itself by an assistive-only title and has no description reference without one", () => {
    render(<Modal open onOpenChange={() => {}} srTitle="Command palette" />);
    const dialog = screen.getByRole("dialog", { name: "Command palette" });
    expect(screen.getByText("Command palette")).toHaveClass("sr-only");
    expect(dialog).not.toHaveAttribute("aria-describedby");
  });

  it("is described by its description when it has one", () => {
    render(<Modal open onOpenChange={() => {}} title="Settings" description="Pick a target." />);
    expect(screen.getByRole("dialog", { name: "Settings" })).toHaveAccessibleDescription(
      "Pick a target.",
    );
  });

  it.each([
    {
      name: "inside an element with the accent",
      around: (children: ReactNode) => <div data-product-accent="mint">{children}</div>,
      accent: "mint",
    },
    {
      name: "under a ProductAccentProvider",
      around: (children: ReactNode) => (
        <>
          <div data-product-accent="cyan" />
          <ProductAccentProvider accent="mint">{children}</ProductAccentProvider>
        </>
      ),
      accent: "mint",
    },
    {
      name: "outside any accent element",
      around: (children: ReactNode) => (
        <>
          <div data-product-accent="violet" />
          {children}
        </>
      ),
      accent: "violet",
    },
    { name: "with no accent anywhere", around: (children: ReactNode) => children, accent: null },
  ])("carries the accent when opened $name", async ({ around, accent }) => {
    render(<Opener around={around} />);
    await userEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(accentOfDialog()).toBe(accent);
  });

  it("reads the accent again each time it opens", async () => {
    const user = userEvent.setup();
    function TwoFrames() {
      const [open, setOpen] = useState(false);
      return (
        <>
          <div data-product-accent="cyan">
            <button onClick={() => setOpen(true)}>Open cyan</button>
          </div>
          <div data-product-accent="mint">
            <button onClick={() => setOpen(true)}>Open mint</button>
          </div>
          <Modal open={open} onOpenChange={setOpen} title="Settings" />
        </>
      );
    }
    render(<TwoFrames />);
    await user.click(screen.getByRole("button", { name: "Open mint" }));
    expect(accentOfDialog()).toBe("mint");
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Open cyan" }));
    expect(accentOfDialog()).toBe("cyan");
  });
});
