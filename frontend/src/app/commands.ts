import { Database, Keyboard, RotateCw, Sparkles, Terminal, type LucideIcon } from "lucide-react";
import { createElement } from "react";
import { PATHS } from "./paths.ts";
import { copyCliMirror } from "../frame/cliMirror.ts";
import { useOnboardingStore } from "../frame/onboarding/onboardingStore.ts";
import { CORVANE_TOUR_KEY, getJourneyStatus } from "../frame/onboarding/tourRecord.ts";
import type { PaletteCommand } from "../frame/palette/CommandPalette.tsx";
import { loadRankedRecents, recentsToCommands } from "../frame/palette/recents.ts";

export type Navigate = (route: string) => void;

export function readTourStatus(): string {
  return getJourneyStatus(CORVANE_TOUR_KEY);
}

export function tourCommandLabel(status: string): string {
  const verb = status === "not-started" ? "Start" : status === "completed" ? "Replay" : "Resume";
  return `${verb} onboarding tour`;
}

const icon = (glyph: LucideIcon) => createElement(glyph, { "aria-hidden": true });

/** A command that navigates to a route. */
function go(
  navigate: Navigate,
  [id, label, hint, route]: [string, string, string, string],
  glyph?: LucideIcon,
): PaletteCommand {
  const onRun = () => navigate(route);
  const command: PaletteCommand = { id, label, hint, mode: "commands", onRun };
  if (glyph !== undefined) command.icon = icon(glyph);
  return command;
}

/** The fixed commands, in order; the tour label follows the tour status read now. */
export function buildFixedCommands(
  navigate: Navigate,
  openCheatsheet: () => void,
): PaletteCommand[] {
  return [
    go(navigate, ["generate", "Generate population", "Corvane", PATHS.generate]),
    go(navigate, ["learn", "Connect & learn schema", "Corvane", PATHS.learn]),
    go(navigate, ["analytics", "Analytics", "Corvane", PATHS.analytics]),
    go(navigate, ["seed", "Seed / export", "Corvane", PATHS.seed]),
    go(navigate, ["home", "Home", "App", PATHS.home]),
    go(
      navigate,
      ["generate-last", "Generate population (last config)", "Corvane", PATHS.generate],
      Sparkles,
    ),
    go(navigate, ["seed-last", "Seed last population", "Corvane", PATHS.seed], Database),
    go(navigate, ["rerun-last", "Re-run last job", "Corvane", PATHS.generate], RotateCw),
    {
      id: "copy-cli",
      label: "Copy CLI command",
      hint: "Corvane",
      icon: icon(Terminal),
      mode: "commands",
      onRun: () => void copyCliMirror(),
    },
    {
      id: "cheatsheet",
      label: "Open cheatsheet",
      hint: "Help",
      icon: icon(Keyboard),
      mode: "commands",
      onRun: openCheatsheet,
    },
    {
      id: "restart-tour",
      label: tourCommandLabel(readTourStatus()),
      hint: "Corvane",
      mode: "commands",
      onRun: () => {
        navigate(PATHS.home);
        useOnboardingStore.getState().resumeTour();
      },
    },
  ];
}

/** The fixed commands followed by the ranked recents. */
export function buildPaletteCommands(
  navigate: Navigate,
  openCheatsheet: () => void,
  now: () => number = Date.now,
) {
  return [
    ...buildFixedCommands(navigate, openCheatsheet),
    ...recentsToCommands(loadRankedRecents(now()), { navigate, now }),
  ];
}
