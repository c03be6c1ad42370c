import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { buildWizardSteps, JourneyController } from "../../frame/onboarding/JourneyController.tsx";
import { useOnboardingStore } from "../../frame/onboarding/onboardingStore.ts";
import {
  SAMPLE_LIBRARY,
  SampleDataProvider,
  type SampleData,
} from "../../frame/onboarding/sampleData.tsx";
import { CORVANE_TOUR_KEY, readTourRecord } from "../../frame/onboarding/tourRecord.ts";
import { useSchemaLost } from "../schema/useSchemaLost.ts";
import { useCorvaneStore } from "../store.ts";
import { CorvaneHome } from "./CorvaneHome.tsx";
import { CorvaneWizard, type WizardTourAnchors } from "./CorvaneWizard.tsx";
import { useLeftWizard } from "./leftWizard.ts";
import { useForgetUnknownJob } from "./useForgetUnknownJob.ts";
import { tourStartStep, toWizardStep, type WizardStep } from "./wizardSteps.ts";

const TOUR_SAMPLE: SampleData = { library: SAMPLE_LIBRARY };

/** The home page's body: the home, or the population wizard and its tour. */
export function CorvanePane() {
  const [wizardOpen, setWizardOpen] = useState(false);
  const [step, setStep] = useState<WizardStep>(0);
  const leftJob = useLeftWizard((s) => s.leftJob);
  const activeJobId = useCorvaneStore((s) => s.activeJobId);
  const tourActive = useOnboardingStore((s) => s.tourActive);
  const forceResume = useOnboardingStore((s) => s.forceResume);
  const wizardRequested = useOnboardingStore((s) => s.wizardRequested);
  const endTour = useOnboardingStore((s) => s.endTour);
  const consumeWizardRequest = useOnboardingStore((s) => s.consumeWizardRequest);

  const schemaAnchor = useRef<HTMLDivElement>(null);
  const learnAnchor = useRef<HTMLButtonElement>(null);
  const generateAnchor = useRef<HTMLButtonElement>(null);
  const seedAnchor = useRef<HTMLDivElement>(null);
  const anchors = useMemo<WizardTourAnchors>(
    () => ({
      schema: schemaAnchor,
      learn: learnAnchor,
      generate: generateAnchor,
      seed: seedAnchor,
    }),
    [],
  );
  const tourSteps = useMemo(() => buildWizardSteps(anchors), [anchors]);
  // Without a schema the later steps have nothing to stand on.
  useSchemaLost(() => setStep(0));

  useEffect(() => {
    if (!tourActive) return;
    setStep(tourStartStep(readTourRecord(CORVANE_TOUR_KEY)));
    setWizardOpen(true);
  }, [tourActive, forceResume]);

  useEffect(() => {
    if (!wizardRequested) return;
    consumeWizardRequest();
    setStep(0);
    setWizardOpen(true);
  }, [wizardRequested, consumeWizardRequest]);

  const closeWizard = useCallback(() => {
    setWizardOpen(false);
    setStep(0);
    useLeftWizard.getState().leave(useCorvaneStore.getState().activeJobId);
  }, []);
  const openExport = useCallback(() => {
    setStep(3);
    setWizardOpen(true);
  }, []);
  const moveToTourStep = useCallback((index: number) => setStep(toWizardStep(index)), []);

  const heldByJob = activeJobId !== null && activeJobId !== leftJob;
  // A kept job that alone holds the wizard open is dropped when the Bridge no longer knows it.
  useForgetUnknownJob(heldByJob && !wizardOpen ? activeJobId : null);
  const showWizard = wizardOpen || heldByJob || tourActive;
  return (
    <SampleDataProvider active={tourActive} data={tourActive ? TOUR_SAMPLE : null}>
      <div className="flex h-full min-h-0 flex-col">
        {showWizard ? (
          <CorvaneWizard
            step={step}
            tourActive={tourActive}
            anchors={anchors}
            onStepChange={setStep}
            onClose={closeWizard}
          />
        ) : (
          <CorvaneHome onStart={() => setWizardOpen(true)} onReExport={openExport} />
        )}
      </div>
      <JourneyController
        persistKey={CORVANE_TOUR_KEY}
        steps={tourSteps}
        run={tourActive}
        forceResume={forceResume}
        onStepChange={moveToTourStep}
        onComplete={endTour}
        onSkip={endTour}
      />
    </SampleDataProvider>
  );
}
