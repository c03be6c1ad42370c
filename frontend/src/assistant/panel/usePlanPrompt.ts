import { useEffect, useRef, useState } from "react";

import type { VantryPosture } from "../types.ts";

// The prompt sent in the run posture while its plan is asked for, proposed and approved, and
// how the composer's sending, a pending input and a change of posture affect it.

export interface PlanPromptInputs {
  posture: VantryPosture;
  available: boolean;
  streaming: boolean;
  planning: boolean;
  plan?: readonly string[] | null;
  /** Why the last plan request gave no plan, once it has ended. */
  planError?: string | null;
  draft: string;
  pendingInput?: string | null;
  onDraftChange: (text: string) => void;
  onSubmit: (text: string) => void;
  onPlan: (text: string) => void;
  onRunPlan: (prompt: string, steps: string[]) => void;
  onRunPlanInBackground?: (prompt: string, steps: string[]) => void;
  onCancelPlan: () => void;
  onSetMode: (posture: VantryPosture) => void;
  onPendingInputConsumed: () => void;
  /** Called when a pending input arrives, to bring the conversation back into view. */
  onShowConversation: () => void;
}

export interface PlanPrompt {
  awaiting: string | null;
  /** The failure of the plan request that ended without a plan; its prompt is back in the draft. */
  failure: string | null;
  send: () => void;
  run: (steps: string[]) => void;
  runInBackground: (steps: string[]) => void;
  cancel: () => void;
  choosePosture: (posture: VantryPosture) => void;
}

export function usePlanPrompt(inputs: PlanPromptInputs): PlanPrompt {
  const [awaiting, setAwaiting] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const latest = useRef(inputs);
  useEffect(() => {
    latest.current = inputs;
  });

  // A plan request that failed: its failure is shown and its prompt goes back to the composer,
  // instead of an empty plan offered to run. Only a request seen under way counts, so a failure
  // left from before the prompt was sent is not taken for its answer.
  const { planning, plan, planError } = inputs;
  const seenPlanning = useRef(false);
  useEffect(() => {
    if (awaiting === null) {
      seenPlanning.current = false;
      return;
    }
    if (planning) {
      seenPlanning.current = true;
      return;
    }
    if (!seenPlanning.current || (plan !== null && plan !== undefined) || !planError) return;
    seenPlanning.current = false;
    latest.current.onDraftChange(awaiting);
    setAwaiting(null);
    setFailure(planError);
  }, [awaiting, planning, plan, planError]);

  const { pendingInput } = inputs;
  useEffect(() => {
    if (typeof pendingInput !== "string") return;
    const current = latest.current;
    current.onDraftChange(pendingInput);
    setAwaiting(null);
    current.onCancelPlan();
    current.onShowConversation();
    current.onPendingInputConsumed();
  }, [pendingInput]);

  const send = () => {
    const text = inputs.draft.trim();
    if (text === "" || inputs.streaming || !inputs.available) return;
    inputs.onDraftChange("");
    setFailure(null);
    if (inputs.posture === "run") {
      setAwaiting(text);
      inputs.onPlan(text);
    } else {
      inputs.onSubmit(text);
    }
  };

  const runWith = (callback: ((prompt: string, steps: string[]) => void) | undefined) => {
    return (steps: string[]) => {
      if (awaiting === null || callback === undefined) return;
      setAwaiting(null);
      callback(awaiting, steps);
    };
  };

  const cancel = () => {
    if (awaiting !== null) inputs.onDraftChange(awaiting);
    setAwaiting(null);
    setFailure(null);
    inputs.onCancelPlan();
  };

  const choosePosture = (posture: VantryPosture) => {
    if (posture !== inputs.posture) {
      setAwaiting(null);
      setFailure(null);
      inputs.onCancelPlan();
    }
    inputs.onSetMode(posture);
  };

  return {
    awaiting,
    failure,
    send,
    run: runWith(inputs.onRunPlan),
    runInBackground: runWith(inputs.onRunPlanInBackground),
    cancel,
    choosePosture,
  };
}
