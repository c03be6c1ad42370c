import { useCallback, useEffect, useMemo, useRef, useState, type RefObject } from "react";
import { CoachMark, EXIT_MS } from "./CoachMark.tsx";
import { readTourRecord, writeTourRecord } from "../../shared/onboarding/tourRecord.ts";

export { EXIT_MS };
export { getJourneyStatus } from "../../shared/onboarding/tourRecord.ts";

const MAX_STEPS = 4;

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

/** The step to show, or null when the stored record keeps the tour hidden. */
function stepToShow(key: string, count: number, forceResume: boolean): number | null {
  const record = readTourRecord(key);
  const finished = record?.status === "completed" || record?.status === "dismissed";
  if (finished && !forceResume) return null;
  const stored = record === null || record.status === "completed" ? 0 : record.step;
  return Math.min(count - 1, Math.max(0, stored));
}

/** Walks the user through the first four steps, remembering how far they got. */
export function JourneyController({
  persistKey,
  steps,
  run,
  forceResume = false,
  onComplete,
  onSkip,
  onStepChange,
}: JourneyControllerProps) {
  const used = useMemo(() => steps.slice(0, MAX_STEPS), [steps]);
  const count = used.length;
  const [index, setIndex] = useState<number | null>(null);
  const leaving = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    // While the last bubble leaves, its timer decides.
    if (leaving.current !== null) return;
    setIndex(
      (!run && !forceResume) || count === 0 ? null : stepToShow(persistKey, count, forceResume),
    );
  }, [run, forceResume, persistKey, count]);

  useEffect(
    () => () => {
      if (leaving.current !== null) clearTimeout(leaving.current);
    },
    [],
  );

  const hideLater = useCallback(() => {
    leaving.current = setTimeout(() => {
      leaving.current = null;
      setIndex(null);
    }, EXIT_MS);
  }, []);

  const next = useCallback(() => {
    if (index === null) return;
    if (index < count - 1) {
      writeTourRecord(persistKey, { status: "in-progress", step: index + 1 });
      setIndex(index + 1);
      onStepChange(index + 1);
      return;
    }
    writeTourRecord(persistKey, { status: "completed", step: count });
    onComplete();
    hideLater();
  }, [index, count, persistKey, onStepChange, onComplete, hideLater]);

  const skip = useCallback(() => {
    if (index === null) return;
    writeTourRecord(persistKey, { status: "dismissed", step: index });
    onSkip();
    hideLater();
  }, [index, persistKey, onSkip, hideLater]);

  const step = index === null ? undefined : used[index];
  if (index === null || step === undefined) return null;
  const last = index === count - 1;
  return (
    <CoachMark
      key={index}
      anchor={step.anchor}
      title={step.title}
      body={step.body}
      step={{ index: index + 1, total: count }}
      persistKey={persistKey}
      nextLabel={step.nextLabel ?? (last ? "Done" : "Next")}
      onNext={next}
      onDismiss={skip}
    />
  );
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
