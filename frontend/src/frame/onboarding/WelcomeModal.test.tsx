import { fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ReactNode } from "react";
import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { ChordProvider } from "../../kit/chords/ChordProvider.tsx";
import { CORVANE_WELCOME } from "./welcome.ts";
import { WelcomeModal, type WelcomeModalProps } from "./WelcomeModal.tsx";

/** The page's shortcuts, registered before the welcome opens; each press that runs one is noted. */
function PageShortcuts({ ran }: { ran: string[] }) {
  const note = (name: string) => () => void ran.push(name);
  useShortcut({ chord: "mod+g", scope: "global", capture: true, handler: note("mod+g first") });
  useShortcut({ chord: "mod+k", scope: "global", handler: note("mod+k") });
  useShortcut({ chord: "mod+c", scope: "surface", capture: true, handler: note("mod+c") });
  useShortcut({ chord: "alt+s", scope: "surface", handler: note("alt+s") });
  useShortcut({ chord: "escape", scope: "surface", handler: note("escape") });
  return null;
}

function renderWelcome(overrides: Partial<WelcomeModalProps> = {}, page?: ReactNode) {
  const props: WelcomeModalProps = {
    open: true,
    onOpenChange: vi.fn(),
    eyebrow: CORVANE_WELCOME.eyebrow,
    title: CORVANE_WELCOME.title,
    description: CORVANE_WELCOME.description,
    shortcuts: CORVANE_WELCOME.shortcuts,
    primaryCtaLabel: CORVANE_WELCOME.primaryCtaLabel,
    onPrimaryCta: vi.fn(),
    onSecondaryCta: vi.fn(),
    firstRun: {
      steps: CORVANE_WELCOME.firstRunSteps,
      sampleData: {
        description: CORVANE_WELCOME.sampleData?.description ?? "",
        checked: true,
        onCheckedChange: vi.fn(),
      },
      note: CORVANE_WELCOME.note,
    },
    ...overrides,
  };
  // The welcome takes its keys through the page's keyboard registry.
  const view = render(
    <ChordProvider>
      {page}
      <WelcomeModal {...props} />
    </ChordProvider>,
  );
  return {
    props,
    rerender: (next: Partial<WelcomeModalProps>) =>
      view.rerender(
        <ChordProvider>
          <WelcomeModal {...props} {...next} />
        </ChordProvider>,
      ),
  };
}

// What the page and the window's shortcut listeners (bubbling phase) see of one press.
function listen() {
  const page = vi.fn();
  const windowBubble = vi.fn();
  document.body.addEventListener("keydown", page);
  window.addEventListener("keydown", windowBubble);
  return {
    page,
    windowBubble,
    stop: () => {
      document.body.removeEventListener("keydown", page);
      window.removeEventListener("keydown", windowBubble);
    },
  };
}

let stopListening = () => {};
afterEach(() => stopListening());

describe("WelcomeModal", () => {
  it("shows the welcome's parts, secondary button left of the primary", () => {
    renderWelcome();
    const dialog = screen.getByRole("dialog", { name: "Welcome to Corvane" });
    expect(dialog).toHaveAccessibleDescription(CORVANE_WELCOME.description);
    expect(within(dialog).getByText("Corvane")).toHaveClass("text-accent-current");
    const steps = within(dialog).getAllByRole("listitem").slice(0, 3);
    expect(steps.map((item) => item.textContent)).toEqual(CORVANE_WELCOME.firstRunSteps);
    expect(
      within(dialog).getByText("Your first run").closest("section")?.querySelector("ol"),
    ).not.toBeNull();
    expect(within(dialog).getByRole("checkbox", { name: "Use sample data" })).toBeChecked();
    expect(within(dialog).getByRole("checkbox")).toHaveAccessibleDescription(
      CORVANE_WELCOME.sampleData?.description,
    );
    expect(dialog).toHaveTextContent(CORVANE_WELCOME.note);
    const shortcuts = within(dialog).getByText("Keyboard shortcuts").closest("section");
    expect(shortcuts).toHaveTextContent("Open command palette");
    expect(shortcuts?.querySelector("kbd")).not.toBeNull();
    const buttons = within(dialog)
      .getAllByRole("button")
      .map((button) => button.textContent)
      .filter((text) => text === "Skip for now" || text === "Generate a population");
    expect(buttons).toEqual(["Skip for now", "Generate a population"]);
  });

  it("takes a secondary label and reports both buttons", () => {
    const { props } = renderWelcome({ secondaryCtaLabel: "Later" });
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    fireEvent.click(screen.getByRole("button", { name: "Generate a population" }));
    expect(props.onSecondaryCta).toHaveBeenCalledOnce();
    expect(props.onPrimaryCta).toHaveBeenCalledOnce();
  });

  it.each([
    ["mod+K with control", { key: "k", ctrlKey: true }, false],
    ["mod+K with meta", { key: "k", metaKey: true }, false],
    ["mod+shift+K", { key: "K", ctrlKey: true, shiftKey: true }, false],
    ["ctrl+G", { key: "g", ctrlKey: true }, false],
    ["ctrl+/", { key: "/", ctrlKey: true }, false],
    ["ctrl+C", { key: "c", ctrlKey: true }, true],
    ["meta+V", { key: "v", metaKey: true }, true],
    ["ctrl+X", { key: "x", ctrlKey: true }, true],
    ["ctrl+A", { key: "a", ctrlKey: true }, true],
    ["ctrl+Z", { key: "z", ctrlKey: true }, true],
    ["ctrl+shift+Z", { key: "Z", ctrlKey: true, shiftKey: true }, true],
    ["ctrl+Y", { key: "y", ctrlKey: true }, true],
    ["ctrl+shift+C (copy the CLI command)", { key: "C", ctrlKey: true, shiftKey: true }, false],
    ["meta+shift+C", { key: "C", metaKey: true, shiftKey: true }, false],
    ["ctrl+shift+V", { key: "V", ctrlKey: true, shiftKey: true }, false],
    ["ctrl+shift+Y", { key: "Y", ctrlKey: true, shiftKey: true }, false],
    ["ctrl+alt+C", { key: "c", ctrlKey: true, altKey: true }, false],
    ["ctrl+alt+Z", { key: "z", ctrlKey: true, altKey: true }, false],
    ["ctrl+meta+A", { key: "a", ctrlKey: true, metaKey: true }, false],
    ["plain k", { key: "k" }, true],
    ["alt+S", { key: "s", altKey: true }, true],
    ["Escape", { key: "Escape" }, true],
  ])("while open, %s reaches the page: %s", (_name, press, passes) => {
    renderWelcome();
    const seen = listen();
    stopListening = seen.stop;
    fireEvent.keyDown(screen.getByRole("button", { name: "Generate a population" }), press);
    fireEvent.keyDown(document.body, press);
    expect(seen.page).toHaveBeenCalledTimes(passes ? 2 : 0);
    expect(seen.windowBubble).toHaveBeenCalledTimes(passes ? 2 : 0);
  });

  it("holds its keys through the registry before the page's shortcuts, Escape closing it", () => {
    const ran: string[] = [];
    const { props } = renderWelcome({}, <PageShortcuts ran={ran} />);
    const from = screen.getByRole("button", { name: "Generate a population" });
    for (const press of [
      { key: "g", ctrlKey: true },
      { key: "k", metaKey: true },
      { key: "c", ctrlKey: true },
      { key: "s", altKey: true },
      { key: "Escape" },
    ]) {
      fireEvent.keyDown(from, press);
    }
    // Even a shortcut that would take its press first waits; copying and plain keys go on.
    expect(ran).toEqual(["mod+c", "alt+s"]);
    expect(props.onOpenChange).toHaveBeenCalledWith(false);
  });

  it("stops nothing once closed", () => {
    const { rerender } = renderWelcome();
    rerender({ open: false });
    const seen = listen();
    stopListening = seen.stop;
    fireEvent.keyDown(document.body, { key: "k", ctrlKey: true });
    expect(seen.windowBubble).toHaveBeenCalledOnce();
  });
});
