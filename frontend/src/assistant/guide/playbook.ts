// Playbooks as the Bridge offers them, and the plan a user approves from one.

export type StepEffect = "read" | "write" | "external-write" | string;

export interface PlaybookStep {
  id: string;
  title: string;
  tool: string;
  effect: StepEffect;
  requiresApproval: boolean;
  requiresVerification: boolean;
  checkpoint: boolean;
  optional: boolean;
  engineOnlyDegradation?: string;
}

export interface Playbook {
  id: string;
  title: string;
  summary: string;
  supportedExecutionBands: string[];
  steps: PlaybookStep[];
  /** One step text per step, by position. */
  editablePlan: string[];
}

export const SEED_PLAYBOOK_ID = "corvane.playbook.seed-test-environment";

export const EXTERNAL_WRITE = "external-write";

/** Whether a playbook from the Bridge has every list the guide reads; others are not offered. */
export function isCompletePlaybook(playbook: Playbook): boolean {
  const lists = [playbook.steps, playbook.supportedExecutionBands, playbook.editablePlan];
  return lists.every((list) => Array.isArray(list));
}

/** Step id to whether it is part of the plan; a step without an entry takes its default. */
export type Inclusion = Record<string, boolean>;

export function isIncluded(step: PlaybookStep, inclusion: Inclusion): boolean {
  return inclusion[step.id] ?? !step.optional;
}

export function includedSteps(playbook: Playbook, inclusion: Inclusion): PlaybookStep[] {
  return playbook.steps.filter((step) => isIncluded(step, inclusion));
}

/** The text of every included step in order: its plan entry, or "[tool] title" without one. */
export function approvedPlan(playbook: Playbook, inclusion: Inclusion): string[] {
  return playbook.steps.flatMap((step, index) =>
    isIncluded(step, inclusion)
      ? [playbook.editablePlan[index] ?? `[${step.tool}] ${step.title}`]
      : [],
  );
}

export function writesExternally(steps: PlaybookStep[]): boolean {
  return steps.some((step) => step.effect === EXTERNAL_WRITE);
}

/** "bands a · b · 3 steps" under a playbook's title in the list. */
export function playbookMetaLine(playbook: Playbook): string {
  const bands = playbook.supportedExecutionBands.join(" · ");
  return `bands ${bands} · ${playbook.steps.length} steps`;
}
