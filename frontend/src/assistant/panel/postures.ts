import type { AgentMode } from "../host/copilotReads.ts";
import type { VantryPosture } from "../types.ts";

// What the panel says about each posture, in menu order.

export interface PostureText {
  label: string;
  hint: string;
  placeholder: string;
}

export const POSTURE_TEXT: Readonly<Record<VantryPosture, PostureText>> = {
  ask: {
    label: "Ask",
    hint: "Ask a question about your work",
    placeholder: "Ask a question…",
  },
  explain: {
    label: "Explain",
    hint: "Separate concrete findings from interpretation",
    placeholder: "What should Vantry explain from this view?",
  },
  guide: {
    label: "Guide",
    hint: "Follow a bounded product playbook with checkpoints",
    placeholder: "Describe the outcome you want…",
  },
  run: {
    label: "Run",
    hint: "Plan, approve, and execute the tools available here",
    placeholder: "Describe the outcome you want…",
  },
};

/** The agent mode as the panel receives it, with who manages the approval policy. */
export interface AutonomyVerdict extends AgentMode {
  managedByOrg?: boolean;
}
