import type { StepView } from "./CopilotPlaybookSteps.tsx";
import { isIncluded, type Inclusion, type Playbook } from "./playbook.ts";
import { walkOutcomes, type WalkState } from "./seedWalk.ts";

/** The rows of a playbook's step list; in the walk its fingerprint and seed steps follow the walk. */
export function stepViews(playbook: Playbook, inclusion: Inclusion, walk?: WalkState): StepView[] {
  const outcomes = walk === undefined ? {} : walkOutcomes(walk);
  return playbook.steps.map(({ engineOnlyDegradation, ...step }) => {
    const view: StepView = { ...step, included: isIncluded(step, inclusion) };
    if (engineOnlyDegradation) view.degradationNote = engineOnlyDegradation;
    if (walk !== undefined && (step.id === "fingerprint" || step.id === "seed")) {
      view.status = walk.steps[step.id];
      const outcome = outcomes[step.id];
      if (outcome) view.outcome = outcome;
    }
    return view;
  });
}
