import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useRef, useState } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";

import { useShortcut } from "./chords/ChordContext";
import { ChordProvider } from "./chords/ChordProvider";
import { Tooltip } from "./Tooltip";

beforeAll(() => {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
});

const tip = () => screen.queryByRole("tooltip");
/** No tooltip, also once the timers that could open one have run. */
async function expectNoTip() {
  await act(() => new Promise((done) => setTimeout(done, 30)));
  expect(tip()).toBeNull();
}

/** A menu trigger as the title bar has them: the menu takes the focus and gives it back. */
function MenuButton() {
  const [open, setOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const close = () => {
    trigger.current?.focus();
    setOpen(false);
  };
  return (
    <>
      <Tooltip content="Settings" delay={0}>
        <button ref={trigger} aria-expanded={open} onClick={() => setOpen((was) => !was)}>
          Menu
        </button>
      </Tooltip>
      {open && (
        <div role="menu" onKeyDown={(event) => event.key === "Escape" && close()}>
          <button role="menuitem" ref={(item) => item?.focus()} onClick={close}>
            Open settings
          </button>
        </div>
      )}
    </>
  );
}

/** Page shortcuts that take Escape and Tab in the capture phase; Tab moves to the trigger. */
function PageKeys({ onEscape }: { onEscape: () => void }) {
  useShortcut({ chord: "escape", scope: "surface", capture: true, handler: onEscape });
  useShortcut({
    chord: "tab",
    scope: "surface",
    capture: true,
    handler: () => document.querySelector<HTMLElement>("button.trigger")?.focus(),
  });
  return null;
}

function renderInPage(onEscape = vi.fn()) {
  render(
    <ChordProvider>
      <PageKeys onEscape={onEscape} />
      <button>Before</button>
      <Tooltip content="Hide activity bar" delay={0}>
        <button className="trigger">Toggle</button>
      </Tooltip>
    </ChordProvider>,
  );
  return screen.getByRole("button", { name: "Toggle" });
}

describe("Tooltip in the page's keyboard registry", () => {
  it("takes Escape while shown, before a page shortcut that would take it first", async () => {
    const user = userEvent.setup();
    const onEscape = vi.fn();
    await user.hover(renderInPage(onEscape));
    await screen.findByRole("tooltip");
    fireEvent.keyDown(document.body, { key: "Escape" });
    await expectNoTip();
    expect(onEscape).not.toHaveBeenCalled();
    // Closed, it leaves Escape to the page.
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onEscape).toHaveBeenCalledTimes(1);
  });

  it("sees a navigation key before the page's shortcuts move the focus", async () => {
    renderInPage();
    fireEvent.pointerDown(document.body);
    fireEvent.keyDown(screen.getByRole("button", { name: "Before" }), { key: "Tab" });
    expect(screen.getByRole("button", { name: "Toggle" })).toHaveFocus();
    expect(await screen.findByRole("tooltip")).toHaveTextContent("Hide activity bar");
  });
});

describe("Tooltip", () => {
  it("keeps the trigger unchanged and shows the text with its key cap on focus", async () => {
    render(
      <Tooltip content="Run generation" shortcut="Ctrl+Enter">
        <button className="run">Run</button>
      </Tooltip>,
    );
    const trigger = screen.getByRole("button", { name: "Run" });
    expect(trigger).toHaveClass("run");
    await userEvent.tab();
    const tip = await screen.findByRole("tooltip");
    expect(tip).toHaveTextContent("Run generation");
    expect(screen.getAllByText("Ctrl+Enter")[0].tagName).toBe("KBD");
  });

  it("closes when the pointer leaves, and when its trigger is pressed", async () => {
    const user = userEvent.setup();
    render(
      <Tooltip content="Hide activity bar" delay={0}>
        <button>Toggle</button>
      </Tooltip>,
    );
    const trigger = screen.getByRole("button", { name: "Toggle" });
    await user.hover(trigger);
    expect(await screen.findByRole("tooltip")).toHaveTextContent("Hide activity bar");
    await user.unhover(trigger);
    await expectNoTip();

    await user.hover(trigger);
    await screen.findByRole("tooltip");
    await user.click(trigger);
    await expectNoTip();
    // The pointer resting on the pressed, focused trigger does not bring it back.
    await user.pointer({ target: trigger, coords: { x: 2, y: 2 } });
    await expectNoTip();
  });

  it.each([
    [
      "the pointer",
      async (user: ReturnType<typeof userEvent.setup>, trigger: HTMLElement) => {
        await user.hover(trigger);
        await screen.findByRole("tooltip");
        await user.click(trigger);
      },
    ],
    [
      "the keyboard",
      async (user: ReturnType<typeof userEvent.setup>) => {
        await user.tab();
        await screen.findByRole("tooltip");
        await user.keyboard("{Enter}");
      },
    ],
  ])(
    "stays closed while its menu is open and when the menu gives the focus back (%s)",
    async (_how, openMenu) => {
      const user = userEvent.setup();
      render(<MenuButton />);
      const trigger = screen.getByRole("button", { name: "Menu" });
      await openMenu(user, trigger);
      expect(screen.getByRole("menuitem")).toHaveFocus();
      await expectNoTip();
      await user.hover(trigger);
      await expectNoTip();

      // Escape, and a chosen item, give the trigger its focus back without the hint.
      await user.keyboard("{Escape}");
      expect(trigger).toHaveFocus();
      await expectNoTip();
      await user.click(trigger);
      await user.click(screen.getByRole("menuitem"));
      expect(trigger).toHaveFocus();
      await expectNoTip();
      await waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    },
  );
});
