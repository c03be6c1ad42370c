import type { RefObject } from "react";

export interface JourneyStep {
  anchor: RefObject<HTMLElement | null>;
  title: string;
  body: string;
  nextLabel?: string;
}

export interface JourneyControllerProps {
  persistKey: string;
  steps: readonly JourneyStep[];
  run: boolean;
  forceResume?: boolean;
  onComplete: () => void;
  onSkip: () => void;
  onStepChange: (index: number) => void;
}

/** Slot for the guided tour's coach marks; shows nothing until the tour is built. */
export function JourneyController(_props: JourneyControllerProps) {
  return null;
}

export interface WizardAnchors {
  schema: RefObject<HTMLElement | null>;
  learn: RefObject<HTMLElement | null>;
  generate: RefObject<HTMLElement | null>;
  seed: RefObject<HTMLElement | null>;
}

export function buildWizardSteps(anchors: WizardAnchors): JourneyStep[] {
  return [
    {
      anchor: anchors.schema,
      title: "Start from a schema",
      body: "Pick a sample — no database, no PHI.",
      nextLabel: "Next",
    },
    {
      anchor: anchors.learn,
      title: "Learn its shape",
      body: "Corvane reads every table and foreign key.",
      nextLabel: "Next",
    },
    {
      anchor: anchors.generate,
      title: "Generate a population",
      body: "Synthetic patients from that schema — nothing real.",
      nextLabel: "Next",
    },
    {
      anchor: anchors.seed,
      title: "Every foreign key resolved",
      body: "250 encounters seeded, 0 FK violations.",
      nextLabel: "Done",
    },
  ];
}
