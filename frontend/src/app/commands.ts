import { Database, Keyboard, RotateCw, Sparkles, Terminal, type LucideIcon } from "lucide-react";
import { createElement } from "react";
import { PATHS } from "../shared/paths.ts";
import { copyCliMirror } from "../frame/cliMirror.ts";
import { useOnboardingStore } from "../shared/onboarding/onboardingStore.ts";
import { CORVANE_TOUR_KEY, getJourneyStatus } from "../shared/onboarding/tourRecord.ts";
import type { PaletteCommand } from "../frame/palette/CommandPalette.tsx";
import { loadRankedRecents, recentsToCommands } from "../frame/palette/recents.ts";
import { isApplePlatform } from "../kit/chords/format.ts";
import { paletteEntries, type Command } from "../kit/commands/command.ts";
import type { ToastApi } from "../kit/toast/types.ts";

export type Navigate = (route: string) => void;

/** What the program's commands act on; the frame builds it. */
export interface AppCommandContext {
  navigate: Navigate;
  /** Absent outside the toast provider. */
  toast: ToastApi | null;
  openCheatsheet: () => void;
  togglePalette: () => void;
  toggleAssistant: () => void;
}

type AppCommand = Command<AppCommandContext>;

const COPY_FAILED_TEXT = "The clipboard did not take it.";

export function readTourStatus(): string {
  return getJourneyStatus(CORVANE_TOUR_KEY);
}

export function tourCommandLabel(status: string): string {
  const verb = status === "not-started" ? "Start" : status === "completed" ? "Replay" : "Resume";
  return `${verb} onboarding tour`;
}

const icon = (glyph: LucideIcon) => createElement(glyph, { "aria-hidden": true });

/** A palette command that navigates to a route. */
function go(id: string, label: string, hint: string, route: string): AppCommand {
  return { id, label, palette: { hint }, run: ({ navigate }) => navigate(route) };
}

/** Copies the command-line mirror; the toast says whether the clipboard took it. */
function copyCliCommand({ toast }: AppCommandContext): void {
  void copyCliMirror().then(({ text, copied }) => {
    if (copied) toast?.success("Copied CLI command", { description: text });
    else toast?.error("Could not copy CLI command", { description: COPY_FAILED_TEXT });
  });
}

/** The program's commands: the palette lists them in this order, the keys register in it. */
export const APP_COMMANDS: readonly AppCommand[] = [
  go("generate", "Generate population", "Corvane", PATHS.generate),
  go("learn", "Connect & learn schema", "Corvane", PATHS.learn),
  go("analytics", "Analytics", "Corvane", PATHS.analytics),
  go("seed", "Seed / export", "Corvane", PATHS.seed),
  go("home", "Home", "App", PATHS.home),
  {
    id: "generate-last",
    label: "Generate population (last config)",
    keys: { chord: "mod+g", scope: "surface", testId: "corvane-generate-last" },
    palette: { hint: "Corvane", icon: icon(Sparkles) },
    run: ({ navigate }) => navigate(PATHS.generate),
  },
  {
    id: "seed-last",
    label: "Seed last population",
    keys: { chord: "alt+s", scope: "surface", testId: "corvane-seed-last" },
    palette: { hint: "Corvane", icon: icon(Database) },
    run: ({ navigate }) => navigate(PATHS.seed),
  },
  {
    id: "rerun-last",
    label: "Re-run last job",
    keys: { chord: "alt+r", scope: "surface", testId: "corvane-rerun-last" },
    palette: { hint: "Corvane", icon: icon(RotateCw) },
    run: ({ navigate }) => navigate(PATHS.generate),
  },
  {
    id: "copy-cli",
    label: "Copy CLI command",
    keys: { chord: "mod+shift+c", testId: "copy-cli" },
    palette: { hint: "Corvane", icon: icon(Terminal) },
    run: copyCliCommand,
  },
  {
    id: "cheatsheet",
    label: "Open cheatsheet",
    palette: { hint: "Help", icon: icon(Keyboard) },
    run: ({ openCheatsheet }) => openCheatsheet(),
  },
  {
    id: "restart-tour",
    label: () => tourCommandLabel(readTourStatus()),
    palette: { hint: "Corvane" },
    run: ({ navigate }) => {
      navigate(PATHS.home);
      useOnboardingStore.getState().resumeTour();
    },
  },
  {
    id: "palette",
    label: "Command palette",
    keys: { chord: "mod+k", anyModifiers: true },
    run: ({ togglePalette }) => togglePalette(),
  },
  {
    // Elsewhere Ctrl+J belongs to the frame's dock chord alone; on Apple the registry gives a
    // press with control down to that chord too.
    id: "assistant",
    label: "Assistant",
    keys: { chord: "mod+j" },
    enabled: () => isApplePlatform(),
    run: ({ toggleAssistant }) => toggleAssistant(),
  },
];

/** The palette's fixed commands, in order; the tour label follows the tour status read now. */
export function buildFixedCommands(context: AppCommandContext): PaletteCommand[] {
  return paletteEntries(APP_COMMANDS, context).map((entry) => ({ ...entry, mode: "commands" }));
}

/** The fixed commands followed by the ranked recents. */
export function buildPaletteCommands(
  context: AppCommandContext,
  now: () => number = Date.now,
): PaletteCommand[] {
  return [
    ...buildFixedCommands(context),
    ...recentsToCommands(loadRankedRecents(now()), { navigate: context.navigate, now }),
  ];
}
