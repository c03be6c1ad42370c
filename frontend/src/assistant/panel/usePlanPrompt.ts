import { useEffect, useRef, useState } from "react";

import type { VantryPosture } from "../types.ts";

// The prompt sent in the run posture while its plan is asked for, proposed and approved, and
// how the composer's sending, a pending input and a change of posture affect it.

export interface PlanPromptInputs {
  posture: VantryPosture;
  available: boolean;
  streaming: boolean;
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
  send: () => void;
  run: (steps: string[]) => void;
  runInBackground: (steps: string[]) => void;
  cancel: () => void;
  choosePosture: (posture: VantryPosture) => void;
}

export function usePlanPrompt(inputs: PlanPromptInputs): PlanPrompt {
  const [awaiting, setAwaiting] = useState<string | null>(null);
  const latest = useRef(inputs);
  useEffect(() => {
    latest.current = inputs;
  });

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
    inputs.onCancelPlan();
  };

  const choosePosture = (posture: VantryPosture) => {
    if (posture !== inputs.posture) {
      setAwaiting(null);
      inputs.onCancelPlan();
    }
    inputs.onSetMode(posture);
  };

  return {
    awaiting,
    send,
    run: runWith(inputs.onRunPlan),
    runInBackground: runWith(inputs.onRunPlanInBackground),
    cancel,
    choosePosture,
  };
}
