import type { AgentCapability } from "../host/copilotReads.ts";
import type { PostureSupport } from "../host/postureSupport.ts";
import type { VantryTopologyVerdict } from "../../shared/ai/topologyVerdict.ts";
import type { VantryPosture } from "../types.ts";
import type { AutonomyVerdict } from "./postures.ts";

// Whether each posture can be used here, and why not when it cannot.

export interface TopologyInputs {
  interpretation?: VantryTopologyVerdict | null;
  run?: VantryTopologyVerdict | null;
  loading: boolean;
  error?: string | null;
}

export interface PostureAvailability {
  available: boolean;
  reason?: string;
  code?: string;
  remedyLabel?: string;
  remedyHref?: string;
  band?: string;
}

export interface AvailabilityInputs {
  postureSupport: Readonly<Record<VantryPosture, PostureSupport>>;
  topology?: TopologyInputs;
  blocked: boolean;
  settingsHref: string;
  agentCapability?: AgentCapability;
  autonomyVerdict?: AutonomyVerdict;
}

export const NO_VERDICT = "The execution host did not return an admission verdict.";
export const ENGINE_ONLY = "The current topology admits deterministic engine work only.";
export const NO_PROVIDER =
  "No usable model provider is ready. Aldrem’s deterministic product tools remain available.";
export const NO_MULTI_STEP =
  "The current model or approval policy does not admit multi-step execution.";

function verdictAvailability(
  verdict: VantryTopologyVerdict,
  support: PostureSupport,
  settingsHref: string,
): PostureAvailability | undefined {
  if (verdict.admitted && verdict.band !== "engine-only") return undefined;
  if (support.engineOnlyCapable === true && verdict.band === "engine-only") {
    return { available: true, band: verdict.band };
  }
  const first = verdict.reasons[0];
  return {
    available: false,
    reason: first?.message ?? ENGINE_ONLY,
    code: first?.code ?? "engine-only",
    remedyLabel: first?.remedy.label ?? "Review AI settings",
    remedyHref: first?.remedy.target ?? settingsHref,
    band: verdict.band,
  };
}

export function postureAvailability(
  posture: VantryPosture,
  inputs: AvailabilityInputs,
): PostureAvailability {
  const { topology, settingsHref } = inputs;
  const support = inputs.postureSupport[posture];
  if (!support.available) {
    return {
      available: false,
      reason: support.reason,
      remedyLabel: support.remedyLabel,
      remedyHref: support.remedyHref,
    };
  }
  if (topology !== undefined) {
    const verdict = posture === "run" ? topology.run : topology.interpretation;
    if (verdict == null && !topology.loading) {
      return {
        available: false,
        reason: topology.error || NO_VERDICT,
        code: "transport-unavailable",
        remedyLabel: "Open AI Health",
        remedyHref: settingsHref,
      };
    }
    if (verdict != null) {
      const judged = verdictAvailability(verdict, support, settingsHref);
      if (judged !== undefined) return judged;
    }
  }
  if (inputs.blocked && support.engineOnlyCapable !== true) {
    return {
      available: false,
      reason: NO_PROVIDER,
      code: "provider-unavailable",
      remedyLabel: "Set up a provider",
      remedyHref: settingsHref,
    };
  }
  const { agentCapability, autonomyVerdict } = inputs;
  if (
    posture === "run" &&
    (agentCapability?.capable === false || autonomyVerdict?.agentModeAvailable === false)
  ) {
    const agentModeAvailable = autonomyVerdict?.agentModeAvailable !== false;
    const reason = agentModeAvailable ? agentCapability?.reason : autonomyVerdict?.reason;
    return {
      available: false,
      reason: reason || NO_MULTI_STEP,
      code: agentModeAvailable ? "capability-not-proven" : "autonomy-policy-blocked",
      remedyLabel: agentCapability?.probeRequired
        ? "Run Test capability in Settings → AI"
        : "Review capability and approval settings",
      remedyHref: settingsHref,
    };
  }
  return { available: true };
}

export function allAvailability(
  inputs: AvailabilityInputs,
): Record<VantryPosture, PostureAvailability> {
  return {
    ask: postureAvailability("ask", inputs),
    explain: postureAvailability("explain", inputs),
    guide: postureAvailability("guide", inputs),
    run: postureAvailability("run", inputs),
  };
}
