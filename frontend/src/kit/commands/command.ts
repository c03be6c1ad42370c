import type { ReactNode } from "react";
import type { ChordScope } from "../chords/registry";

/** The key that runs a command. */
export interface CommandKeys {
  /** Chord text such as "mod+shift+c". */
  chord: string;
  /** "global" when absent. */
  scope?: ChordScope;
  /** The cheatsheet's row for it; without one the shortcut is not listed there. */
  testId?: string;
  /** Also runs with further modifiers held. */
  anyModifiers?: boolean;
}

/** How a command shows in the palette. */
export interface CommandPaletteRow {
  /** A short tag shown on the right. */
  hint?: string;
  icon?: ReactNode;
}

/**
 * One command of the program: what the palette, the keyboard registry and the cheatsheet show and
 * run, written once. `C` is what its actions and rules read: navigation, toasts, dialogs.
 */
export interface Command<C> {
  id: string;
  /** Read each time the palette's list is built. */
  label: string | ((context: C) => string);
  run: (context: C) => void;
  /** Always enabled when absent; a disabled command has no key and no palette row. */
  enabled?: (context: C) => boolean;
  keys?: CommandKeys;
  /** Left out of the palette when absent. */
  palette?: CommandPaletteRow;
}

/** A command as the palette lists it. */
export interface CommandPaletteEntry extends CommandPaletteRow {
  id: string;
  label: string;
  /** The chord shown as a key cap. */
  shortcut?: string;
  onRun: () => void;
}

export function commandLabel<C>(command: Command<C>, context: C): string {
  return typeof command.label === "string" ? command.label : command.label(context);
}

export function commandEnabled<C>(command: Command<C>, context: C): boolean {
  return command.enabled?.(context) ?? true;
}

/** The palette's rows of the enabled commands that have one, in the table's order. */
export function paletteEntries<C>(
  commands: readonly Command<C>[],
  context: C,
): CommandPaletteEntry[] {
  return commands.flatMap((command) => {
    if (command.palette === undefined || !commandEnabled(command, context)) return [];
    const entry: CommandPaletteEntry = {
      ...command.palette,
      id: command.id,
      label: commandLabel(command, context),
      onRun: () => command.run(context),
    };
    if (command.keys !== undefined) entry.shortcut = command.keys.chord;
    return [entry];
  });
}
