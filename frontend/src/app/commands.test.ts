import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";

const copyCliMirror = vi.hoisted(() =>
  vi.fn(async () => ({ text: "aldrem --help", copied: true })),
);
vi.mock("../frame/cliMirror.ts", () => ({ copyCliMirror }));

import { useOnboardingStore } from "../shared/onboarding/onboardingStore.ts";
import { CORVANE_TOUR_KEY } from "../shared/onboarding/tourRecord.ts";
import { buildFixedCommands, buildPaletteCommands, type AppCommandContext } from "./commands.ts";

const NOW = Date.UTC(2025, 5, 15, 12);

function context(navigate = vi.fn(), openCheatsheet = vi.fn()): AppCommandContext {
  return {
    navigate,
    openCheatsheet,
    toast: null,
    togglePalette: vi.fn(),
    toggleAssistant: vi.fn(),
  };
}

function command(id: string, navigate = vi.fn(), openCheatsheet = vi.fn()) {
  const found = buildPaletteCommands(context(navigate, openCheatsheet), () => NOW).find(
    (c) => c.id === id,
  );
  if (found === undefined) throw new Error(`no command ${id}`);
  return found;
}

beforeEach(() => {
  kvStore.remove(CORVANE_TOUR_KEY);
  kvStore.remove(STORAGE_KEYS.paletteRecents);
  kvStore.remove(STORAGE_KEYS.generationHistory);
  useOnboardingStore.setState({ tourActive: false, forceResume: false });
  copyCliMirror.mockClear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("fixed palette commands", () => {
  it("come in their order, all in the commands mode", () => {
    const commands = buildFixedCommands(context());
    expect(commands.map((c) => c.id)).toEqual([
      "generate",
      "learn",
      "analytics",
      "seed",
      "home",
      "generate-last",
      "seed-last",
      "rerun-last",
      "copy-cli",
      "cheatsheet",
      "restart-tour",
    ]);
    expect(new Set(commands.map((c) => c.mode))).toEqual(new Set(["commands"]));
  });

  it.each([
    ["generate", "/generate"],
    ["learn", "/learn"],
    ["analytics", "/analytics"],
    ["seed", "/seed"],
    ["home", "/"],
    ["generate-last", "/generate"],
    ["seed-last", "/seed"],
    ["rerun-last", "/generate"],
  ])("%s navigates to %s", (id, route) => {
    const navigate = vi.fn();
    command(id, navigate).onRun();
    expect(navigate.mock.calls).toEqual([[route]]);
  });

  it.each([
    ["no record", undefined, "Start onboarding tour"],
    ["a completed tour", { status: "completed", step: 4 }, "Replay onboarding tour"],
    ["a tour under way", { status: "in-progress", step: 2 }, "Resume onboarding tour"],
    ["a dismissed tour", { status: "dismissed", step: 1 }, "Resume onboarding tour"],
    ["an unreadable record", "{status", "Start onboarding tour"],
  ])("with %s the tour command reads %s", (_name, record, label) => {
    if (record !== undefined) kvStore.set(CORVANE_TOUR_KEY, record);
    expect(command("restart-tour").label).toBe(label);
  });

  it("reads the tour status again each time the list is built", () => {
    expect(command("restart-tour").label).toBe("Start onboarding tour");
    kvStore.set(CORVANE_TOUR_KEY, { status: "completed", step: 4 });
    expect(command("restart-tour").label).toBe("Replay onboarding tour");
  });

  it("the tour command goes home, then resumes the tour from its first step", () => {
    kvStore.set(CORVANE_TOUR_KEY, { status: "dismissed", step: 2 });
    const navigate = vi.fn(() => expect(useOnboardingStore.getState().tourActive).toBe(false));
    command("restart-tour", navigate).onRun();
    expect(navigate).toHaveBeenCalledWith("/");
    expect(useOnboardingStore.getState()).toMatchObject({ tourActive: true, forceResume: true });
    expect(kvStore.getJSON(CORVANE_TOUR_KEY)).toEqual({ status: "dismissed", step: 0 });
  });

  it("copy-cli copies the mirror and navigates nowhere", () => {
    const navigate = vi.fn();
    command("copy-cli", navigate).onRun();
    expect(copyCliMirror).toHaveBeenCalledTimes(1);
    expect(navigate).not.toHaveBeenCalled();
  });

  it("cheatsheet opens the cheatsheet directly, pressing no key and navigating nowhere", () => {
    const presses: KeyboardEvent[] = [];
    const listen = (event: KeyboardEvent) => presses.push(event);
    const navigate = vi.fn();
    const openCheatsheet = vi.fn();
    window.addEventListener("keydown", listen);
    command("cheatsheet", navigate, openCheatsheet).onRun();
    window.removeEventListener("keydown", listen);
    expect(openCheatsheet).toHaveBeenCalledTimes(1);
    expect(presses).toEqual([]);
    expect(navigate).not.toHaveBeenCalled();
  });
});

describe("recent commands", () => {
  it("follow the fixed ones in the symbols mode and record their use", () => {
    kvStore.set(STORAGE_KEYS.generationHistory, {
      state: {
        generationHistory: [
          {
            id: "h-1",
            jobId: "job-1",
            count: 100,
            format: "sql",
            location: "",
            timestamp: new Date(NOW).toISOString(),
          },
        ],
      },
      version: 1,
    });
    const navigate = vi.fn();
    const commands = buildPaletteCommands(context(navigate), () => NOW);
    expect(commands.map((c) => c.id).slice(11)).toEqual(["recent-population-job-1"]);
    const recent = commands[11];
    expect(recent).toMatchObject({ mode: "symbols", hint: "Population" });
    recent.onRun();
    expect(navigate).toHaveBeenCalledWith("/analytics/job-1");
    expect(kvStore.getJSON(STORAGE_KEYS.paletteRecents)).toEqual([
      expect.objectContaining({ id: "population-job-1", useCount: 1, lastUsed: NOW }),
    ]);
  });
});
