import { countOf } from "../../kit/numbers.ts";
import { isRecord } from "../isRecord.ts";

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

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const flag = (value: unknown): boolean => value === true;
const texts = (list: unknown[]): string[] => list.map(text);

function readStep(value: Record<string, unknown>, id: string): PlaybookStep {
  const step: PlaybookStep = {
    id,
    title: text(value.title),
    tool: text(value.tool),
    effect: text(value.effect),
    requiresApproval: flag(value.requiresApproval),
    requiresVerification: flag(value.requiresVerification),
    checkpoint: flag(value.checkpoint),
    optional: flag(value.optional),
  };
  if (typeof value.engineOnlyDegradation === "string") {
    step.engineOnlyDegradation = value.engineOnlyDegradation;
  }
  return step;
}

/** An id for a step sent without one, from its position, unlike every id the playbook has. */
function derivedId(position: number, taken: Set<string>): string {
  let id = `step-${position + 1}`;
  while (taken.has(id)) id = `${id}'`;
  return id;
}

/**
 * The steps with their plan texts, kept in pairs by position: an entry that is not a step at all
 * leaves with its text; a step without an id stays, under an id from its position. A step past
 * the end of the plan keeps no text (it falls back to its tool and title).
 */
function readSteps(steps: unknown[], plan: unknown[]): Pick<Playbook, "steps" | "editablePlan"> {
  const taken = new Set(
    steps.flatMap((step) => (isRecord(step) && typeof step.id === "string" ? [step.id] : [])),
  );
  const read: Pick<Playbook, "steps" | "editablePlan"> = { steps: [], editablePlan: [] };
  steps.forEach((step, position) => {
    if (!isRecord(step)) return;
    const id = typeof step.id === "string" ? step.id : derivedId(position, taken);
    taken.add(id);
    read.steps.push(readStep(step, id));
    if (position < plan.length) read.editablePlan.push(text(plan[position]));
  });
  return read;
}

/**
 * A playbook as the Bridge sent it, with ill-typed fields read as empty. One without an id or
 * without one of its three lists is not offered (undefined).
 */
export function readPlaybook(value: unknown): Playbook | undefined {
  if (!isRecord(value) || typeof value.id !== "string") return undefined;
  const { steps, supportedExecutionBands: bands, editablePlan } = value;
  if (!Array.isArray(steps) || !Array.isArray(bands) || !Array.isArray(editablePlan)) {
    return undefined;
  }
  return {
    id: value.id,
    title: text(value.title),
    summary: text(value.summary),
    supportedExecutionBands: texts(bands),
    ...readSteps(steps, editablePlan),
  };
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
  return `bands ${bands} · ${countOf(playbook.steps.length, "step")}`;
}
