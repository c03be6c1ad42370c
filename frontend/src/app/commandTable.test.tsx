import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandPalette } from "../frame/palette/CommandPalette.tsx";
import { ChordProvider } from "../kit/chords/ChordProvider.tsx";
import { parseChord } from "../kit/chords/chordText.ts";
import { formatShortcutForPlatform } from "../kit/chords/format.ts";
import { commandEnabled, commandLabel } from "../kit/commands/command.ts";
import { CommandShortcuts } from "../kit/commands/CommandShortcuts.tsx";
import type { ToastApi } from "../kit/toast/types.ts";
import { APP_COMMANDS, buildFixedCommands, type AppCommandContext } from "./commands.ts";

/** A context whose every action notes what it was asked to do. */
function recordingContext() {
  const done: unknown[][] = [];
  const note =
    (name: string) =>
    (...args: unknown[]) => {
      done.push([name, ...args]);
      return name;
    };
  const toast: ToastApi = {
    success: note("success"),
    error: note("error"),
    warning: note("warning"),
    info: note("info"),
    dismiss: note("dismiss"),
  };
  const context: AppCommandContext = {
    navigate: note("navigate"),
    toast,
    openCheatsheet: note("openCheatsheet"),
    togglePalette: note("togglePalette"),
    toggleAssistant: note("toggleAssistant"),
  };
  return { context, done };
}

function renderCommands(context: AppCommandContext, paletteOpen: boolean) {
  const tree = (open: boolean) => (
    <ChordProvider>
      <CommandShortcuts commands={APP_COMMANDS} context={context} />
      <CommandPalette open={open} onOpenChange={() => {}} commands={buildFixedCommands(context)} />
    </ChordProvider>
  );
  const view = render(tree(paletteOpen));
  return { closePalette: () => view.rerender(tree(false)) };
}

/** The press of a chord text; mod is meta on Apple and control elsewhere. */
function pressOf(chord: string, apple: boolean): KeyboardEventInit {
  const { key, mod, ctrl, alt, shift } = parseChord(chord);
  return {
    key,
    metaKey: mod && apple,
    ctrlKey: ctrl || (mod && !apple),
    altKey: alt,
    shiftKey: shift,
  };
}

/** Lets the actions' promises (the clipboard, then the toast) settle. */
const settle = () => act(async () => {});

beforeAll(() => {
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: { writeText: async () => {} },
  });
});

const PLATFORMS = [
  { platform: "Linux x86_64", apple: false },
  { platform: "MacIntel", apple: true },
];

beforeEach(() => {
  vi.restoreAllMocks();
});

describe("the command table", () => {
  // The cheatsheet's own script, made ready once: each test then waits only for its opening.
  beforeAll(() => import("../kit/chords/ShortcutCheatsheet.tsx"));
  it.each(PLATFORMS)(
    "on $platform each command shows in the palette and the cheatsheet with its one label and key",
    async ({ platform, apple }) => {
      vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
      const { context } = recordingContext();
      const { closePalette } = renderCommands(context, true);
      const palette = screen.getByRole("dialog", { name: "Command palette" });
      for (const command of APP_COMMANDS) {
        const label = commandLabel(command, context);
        const row = palette.querySelector(`#command-${command.id}`);
        if (command.palette === undefined || !commandEnabled(command, context)) {
          expect(row, command.id).toBeNull();
          continue;
        }
        expect(row, command.id).toHaveTextContent(label);
        const cap = row?.querySelector("kbd") ?? null;
        if (command.keys === undefined) expect(cap, command.id).toBeNull();
        else
          expect(cap, command.id).toHaveTextContent(formatShortcutForPlatform(command.keys.chord));
      }

      closePalette();
      fireEvent.keyDown(window, pressOf("mod+/", apple));
      const cheatsheet = await screen.findByRole("dialog", { name: "Keyboard shortcuts" });
      for (const command of APP_COMMANDS) {
        const { keys } = command;
        const label = commandLabel(command, context);
        if (keys?.testId === undefined || !commandEnabled(command, context)) {
          expect(within(cheatsheet).queryByText(label), command.id).toBeNull();
          continue;
        }
        const group = within(cheatsheet).getByRole("region", {
          name: keys.scope === "surface" ? "This surface" : "Global",
        });
        const row = within(group).getByTestId(keys.testId);
        expect(row.firstChild).toHaveTextContent(label);
        expect(row.querySelector("kbd")).toHaveTextContent(formatShortcutForPlatform(keys.chord));
      }
    },
  );

  it.each(PLATFORMS)(
    "on $platform each command's key does what its palette row does, and only while enabled",
    async ({ platform, apple }) => {
      vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
      const pressed = recordingContext();
      renderCommands(pressed.context, false);
      for (const command of APP_COMMANDS) {
        if (command.keys === undefined) continue;
        pressed.done.length = 0;
        fireEvent.keyDown(window, pressOf(command.keys.chord, apple));
        await settle();

        const ran = recordingContext();
        const enabled = commandEnabled(command, ran.context);
        if (enabled) {
          const row = buildFixedCommands(ran.context).find((entry) => entry.id === command.id);
          if (row === undefined) command.run(ran.context);
          else row.onRun();
        }
        await settle();
        expect(pressed.done, command.id).toEqual(ran.done);
        if (enabled) expect(ran.done, command.id).not.toEqual([]);
      }
    },
  );
});
