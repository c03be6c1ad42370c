import type { AiContextHandle } from "../context/aiContext.ts";
import type { VantryPosture } from "../types.ts";
import type { AgentCapability, CopilotReads } from "./copilotReads.ts";
import type { ApprovalPolicy } from "../preflight/approvalPolicy.ts";
import type { AutonomyVerdict } from "../panel/postures.ts";
import type { PanelContext } from "../panel/HeaderParts.tsx";

// The host's readings turned into the panel's inputs.

export const PROMPT_STARTERS: Readonly<Record<VantryPosture, readonly string[]>> = {
  ask: [
    "What tables should I generate first?",
    "How many rows is realistic for this schema?",
    "Which columns need FK-safe ordering?",
  ],
  guide: [
    "What tables should I generate first?",
    "How many rows is realistic for this schema?",
    "Which columns need FK-safe ordering?",
  ],
  explain: [
    "Explain this table",
    "What does this schema model?",
    "Summarize this population’s shape",
  ],
  run: [
    "Inspect the connected schema and summarize the tables",
    "Plan a 10,000-row population for this schema",
    "Generate the planned population and score its realism",
    "Seed the configured target with the generated population",
  ],
};

/** Agent tools stay off when the Bridge never said whether they may run. */
export const SETUP_UNANSWERED =
  "The Bridge did not answer with the AI configuration, so Vantry offers no tools until it does.";

const capitalized = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function panelContext(context: AiContextHandle): PanelContext {
  const product = capitalized(context.ambient.product);
  const segment = context.pane?.kind.split("/").filter(Boolean).at(-1);
  return {
    summary: segment ? `${product} · ${capitalized(segment)}` : product,
    ambientRows: [
      { label: "product", value: "corvane" },
      { label: "route", value: context.ambient.route },
    ],
    pane: context.pane,
  };
}

/** The capability as the panel sees it: closed when the set-up read failed. */
export function capabilityFor(reads: CopilotReads): AgentCapability | undefined {
  if (reads.setupState === "failed") {
    return { capable: false, degraded: false, reason: SETUP_UNANSWERED, probeRequired: false };
  }
  return reads.setup.agentCapability;
}

export function autonomyVerdictFor(
  reads: CopilotReads,
  policy: ApprovalPolicy | undefined,
): AutonomyVerdict | undefined {
  if (reads.setupState === "failed") {
    return { agentModeAvailable: false, toolsAllowed: false, reason: SETUP_UNANSWERED };
  }
  const mode = reads.setup.agentMode;
  if (mode === undefined) return undefined;
  const verdict: AutonomyVerdict = { ...mode };
  if (policy?.label) verdict.approvalLabel = policy.label;
  if (policy?.reason) verdict.reason = policy.reason;
  if (policy !== undefined) verdict.managedByOrg = policy.managedByOrg;
  return verdict;
}
