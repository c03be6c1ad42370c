import type { TourRecord } from "../../shared/onboarding/tourRecord.ts";
import type { StepperStep } from "../../kit/Stepper.tsx";

export const WIZARD_STEPS: readonly StepperStep[] = [
  { id: "schema", label: "Schema" },
  { id: "learn", label: "Learn" },
  { id: "generate", label: "Generate" },
  { id: "seed", label: "Seed" },
];

/** 0 Schema, 1 Learn, 2 Generate, 3 Seed. */
export type WizardStep = 0 | 1 | 2 | 3;

/** Where a running job is followed. */
export const GENERATE_STEP: WizardStep = 2;

export function toWizardStep(index: number): WizardStep {
  if (!Number.isFinite(index)) return 0;
  return Math.min(3, Math.max(0, Math.floor(index))) as WizardStep;
}

/** Where the wizard opens when the tour starts: the stored step, unless the tour was finished. */
export function tourStartStep(record: TourRecord | null): WizardStep {
  if (record === null || record.status === "completed") return 0;
  return toWizardStep(record.step);
}
