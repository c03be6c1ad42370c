import { describe, expect, it } from "vitest";

import type { VantryTopologyVerdict } from "../../shared/ai/topologyVerdict.ts";
import type { VantryPosture } from "../types.ts";
import {
  ENGINE_ONLY,
  NO_MULTI_STEP,
  NO_PROVIDER,
  NO_VERDICT,
  postureAvailability,
  type AvailabilityInputs,
} from "./availability.ts";

const HREF = "#/settings/ai";

// Only the fields the panel reads.
const verdict = (fields: Partial<VantryTopologyVerdict>) =>
  ({ admitted: true, band: "agent-interactive", reasons: [], ...fields }) as VantryTopologyVerdict;

const inputs = (overrides: Partial<AvailabilityInputs> = {}): AvailabilityInputs => ({
  postureSupport: {
    ask: { available: true },
    explain: { available: true },
    guide: { available: true, engineOnlyCapable: true },
    run: { available: true },
  },
  blocked: false,
  settingsHref: HREF,
  ...overrides,
});

const engineOnly = verdict({ admitted: false, band: "engine-only" });

describe("posture availability", () => {
  it.each<[string, VantryPosture, Partial<AvailabilityInputs>, object]>([
    ["everything ready", "run", {}, { available: true }],
    [
      "unsupported",
      "guide",
      {
        postureSupport: {
          ...inputs().postureSupport,
          guide: {
            available: false,
            reason: "None installed",
            remedyLabel: "Get",
            remedyHref: "x",
          },
        },
      },
      { available: false, reason: "None installed", remedyLabel: "Get", remedyHref: "x" },
    ],
    ["verdicts loading", "ask", { topology: { loading: true } }, { available: true }],
    [
      "verdicts loading and no model",
      "ask",
      { topology: { loading: true }, blocked: true },
      {
        available: false,
        reason: NO_PROVIDER,
        code: "provider-unavailable",
        remedyLabel: "Set up a provider",
        remedyHref: HREF,
      },
    ],
    [
      "no verdict after loading",
      "explain",
      { topology: { loading: false, error: "Bridge down" } },
      {
        available: false,
        reason: "Bridge down",
        code: "transport-unavailable",
        remedyLabel: "Open AI Health",
        remedyHref: HREF,
      },
    ],
    [
      "no verdict and no error",
      "run",
      { topology: { loading: false, interpretation: verdict({}) } },
      { available: false, reason: NO_VERDICT, code: "transport-unavailable" },
    ],
    [
      "an engine-only verdict without reasons",
      "ask",
      { topology: { loading: false, interpretation: engineOnly } },
      {
        available: false,
        reason: ENGINE_ONLY,
        code: "engine-only",
        remedyLabel: "Review AI settings",
        remedyHref: HREF,
        band: "engine-only",
      },
    ],
    [
      "an engine-only verdict for an engine-only capable posture, even with no model",
      "guide",
      { topology: { loading: false, interpretation: engineOnly }, blocked: true },
      { available: true, band: "engine-only" },
    ],
    [
      "a refused verdict with its reason",
      "run",
      {
        topology: {
          loading: false,
          run: verdict({
            admitted: false,
            band: "explain-only",
            reasons: [
              {
                code: "memory-pressure",
                message: "Low memory",
                remedy: { code: "close", label: "Close apps" },
              },
            ],
          }),
        },
      },
      {
        available: false,
        reason: "Low memory",
        code: "memory-pressure",
        remedyLabel: "Close apps",
        remedyHref: HREF,
        band: "explain-only",
      },
    ],
    [
      "agent mode blocked by policy",
      "run",
      {
        autonomyVerdict: { agentModeAvailable: false, reason: "Org policy" },
        agentCapability: { capable: false, reason: "Weak model" },
      },
      {
        available: false,
        reason: "Org policy",
        code: "autonomy-policy-blocked",
        remedyLabel: "Review capability and approval settings",
      },
    ],
    [
      "capability not proven, probe required",
      "run",
      { agentCapability: { capable: false, probeRequired: true } },
      {
        available: false,
        reason: NO_MULTI_STEP,
        code: "capability-not-proven",
        remedyLabel: "Run Test capability in Settings → AI",
        remedyHref: HREF,
      },
    ],
    [
      "capability not proven does not touch other postures",
      "ask",
      { agentCapability: { capable: false } },
      { available: true },
    ],
  ])("%s", (_, posture, overrides, expected) => {
    expect(postureAvailability(posture, inputs(overrides))).toMatchObject(expected);
  });
});
