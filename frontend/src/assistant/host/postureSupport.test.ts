import { describe, expect, it } from "vitest";
import type { Playbook } from "../guide/playbook.ts";
import {
  GUIDE_CATALOG_EMPTY,
  GUIDE_CATALOG_FAILED,
  GUIDE_CATALOG_LOADING,
  guidedAvailable,
  postureSupportFor,
  type PlaybookCatalog,
} from "./postureSupport.ts";
import { backgroundNoticeText, runStatusView } from "./runNotice.ts";

const withBands = (...bands: string[]): Playbook => ({
  id: bands.join("-"),
  title: "",
  summary: "",
  supportedExecutionBands: bands,
  steps: [],
  editablePlan: [],
});

describe("posture support", () => {
  it.each<[string, PlaybookCatalog, object]>([
    ["a failed read", { state: "failed" }, { available: false, reason: GUIDE_CATALOG_FAILED }],
    ["a read under way", { state: "loading" }, { available: false, reason: GUIDE_CATALOG_LOADING }],
    [
      "no playbook",
      { state: "ready", playbooks: [] },
      { available: false, reason: GUIDE_CATALOG_EMPTY },
    ],
    [
      "a playbook with C0",
      {
        state: "ready",
        playbooks: [withBands("C1"), withBands("C0")],
      },
      { available: true, engineOnlyCapable: true },
    ],
    [
      "playbooks without C0",
      { state: "ready", playbooks: [withBands("C1", "C2"), withBands()] },
      { available: true, engineOnlyCapable: false },
    ],
  ])("guide after %s", (_name, catalog, guide) => {
    const support = postureSupportFor(catalog);
    expect(support.guide).toEqual(guide);
    for (const posture of ["ask", "explain", "run"] as const) {
      expect(support[posture]).toEqual({ available: true });
    }
  });

  it.each([
    ["nothing known yet", { blocked: false }, true],
    ["no usable model", { blocked: true }, false],
    ["an incapable model", { blocked: false, agentCapability: { capable: false } }, false],
    ["agent mode off", { blocked: false, agentMode: { agentModeAvailable: false } }, false],
    ["a refused run", { blocked: false, runVerdict: { admitted: false, band: "guided" } }, false],
    [
      "an engine-only run",
      { blocked: false, runVerdict: { admitted: true, band: "engine-only" } },
      false,
    ],
    [
      "an admitted run",
      { blocked: false, runVerdict: { admitted: true, band: "agent-interactive" } },
      true,
    ],
  ])("guided runs with %s: %s", (_name, inputs, expected) => {
    expect(guidedAvailable(inputs)).toBe(expected);
  });
});

describe("background run notices", () => {
  it.each([
    ["Success", "Background run finished — the result is in this thread.", "completed"],
    [
      "MaxIterations",
      "Background run paused at its step limit — review it in this thread.",
      "max-steps",
    ],
    [
      "VerificationFailed",
      "Background run needs review — a seed could not be reconciled.",
      "failed",
    ],
    ["Timeout", "Background run needs review — details are in this thread.", "failed"],
    ["Error", "Background run needs review — details are in this thread.", "failed"],
  ])("%s", (status, text, view) => {
    expect(backgroundNoticeText(status)).toBe(text);
    expect(runStatusView(status)).toBe(view);
  });
});
