import type { ReactNode } from "react";

/** Which list a command belongs to; "commands" when absent. */
export type PaletteCommandMode = "commands" | "symbols";

export interface PaletteCommand {
  id: string;
  label: string;
  /** A short tag shown on the right. */
  hint?: string;
  icon?: ReactNode;
  /** Chord text shown as a key cap, such as "mod+g". */
  shortcut?: string;
  mode?: PaletteCommandMode;
  onRun: () => void;
}

export type PaletteQueryMode = PaletteCommandMode | "help";

export interface PaletteQuery {
  mode: PaletteQueryMode | null;
  /** What is left after the prefix, not trimmed. */
  search: string;
}

const PREFIXES: Partial<Record<string, PaletteQueryMode>> = {
  ">": "commands",
  "@": "symbols",
  "?": "help",
};

export const MODE_CHIPS: Record<PaletteQueryMode, string> = {
  commands: "Commands",
  symbols: "Symbols",
  help: "Help",
};

export function parsePaletteQuery(query: string): PaletteQuery {
  const mode = PREFIXES[query.charAt(0)];
  return mode === undefined ? { mode: null, search: query } : { mode, search: query.slice(1) };
}

/** The commands of the mode (any without one) whose label or hint holds the search text. */
export function filterCommands(
  commands: readonly PaletteCommand[],
  { mode, search }: PaletteQuery,
): PaletteCommand[] {
  if (mode === "help") return [];
  const needle = search.toLowerCase();
  return commands.filter((command) => {
    if (mode !== null && (command.mode ?? "commands") !== mode) return false;
    if (needle === "") return true;
    return (
      command.label.toLowerCase().includes(needle) ||
      (command.hint ?? "").toLowerCase().includes(needle)
    );
  });
}

export function emptyListText(mode: PaletteQueryMode | null): string {
  return mode === "symbols" ? "No symbols match." : "No commands match.";
}
