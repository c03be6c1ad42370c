import {
  Suspense,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { lazyNamed } from "../../kit/lazyNamed.ts";
import { buildWizardSteps, JourneyController } from "../tour/JourneyController.tsx";
import { useOnboardingStore } from "../../shared/onboarding/onboardingStore.ts";
import { SAMPLE_LIBRARY, SampleDataProvider, type SampleData } from "../tour/sampleData.tsx";
import { CORVANE_TOUR_KEY, readTourRecord } from "../../shared/onboarding/tourRecord.ts";
import { useSchemaLost } from "../schema/useSchemaLost.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { isTerminal } from "../../shared/population/types.ts";
import { CorvaneHome } from "./CorvaneHome.tsx";
import type { CorvaneWizardProps, WizardTourAnchors } from "./CorvaneWizard.tsx";
import {
  loadedWizard,
  loadWizard,
  usePrefetchWizardWhenIdle,
  WizardFallback,
} from "./wizardChunk.tsx";
import { useLeftWizard } from "./leftWizard.ts";
import { useCheckStoredJob } from "./useCheckStoredJob.ts";
import { useFailedJobMessage } from "../generate/failedJob.ts";
import { GENERATE_STEP, tourStartStep, toWizardStep, type WizardStep } from "./wizardSteps.ts";

const TOUR_SAMPLE: SampleData = { library: SAMPLE_LIBRARY };

// The wizard (schema graph, data tables, export) is its own script, loaded once it is shown or
// fetched ahead when the home is idle.
const LazyWizard = lazyNamed(loadWizard, "CorvaneWizard");

// Picked once per showing: a switch between the two would mount the wizard afresh.
function CorvaneWizard(props: CorvaneWizardProps) {
  const [Wizard] = useState(() => loadedWizard()?.CorvaneWizard ?? LazyWizard);
  return <Wizard {...props} />;
}

/** The home page's body: the home, or the population wizard and its tour. */
export function CorvanePane() {
  const [wizardOpen, setWizardOpen] = useState(false);
  const [step, setStep] = useState<WizardStep>(0);
  const leftJob = useLeftWizard((s) => s.leftJob);
  const activeJobId = useCorvaneStore((s) => s.activeJobId);
  const jobRunning = useCorvaneStore(
    (s) => s.jobProgress !== null && !isTerminal(s.jobProgress.status),
  );
  // How a kept job found failed ended: on the Generate step and the home.
  const jobNotice = useFailedJobMessage();
  const tourActive = useOnboardingStore((s) => s.tourActive);
  const forceResume = useOnboardingStore((s) => s.forceResume);
  const resumes = useOnboardingStore((s) => s.resumes);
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
  usePrefetchWizardWhenIdle();
  const tourSteps = useMemo(() => buildWizardSteps(anchors), [anchors]);
  // Without a schema the later steps have nothing to stand on.
  useSchemaLost(() => setStep(0));

  useEffect(() => {
    if (!tourActive) return;
    setStep(tourStartStep(readTourRecord(CORVANE_TOUR_KEY)));
    setWizardOpen(true);
  }, [tourActive, forceResume, resumes]);

  useEffect(() => {
    if (!wizardRequested) return;
    consumeWizardRequest();
    setStep(0);
    setWizardOpen(true);
  }, [wizardRequested, consumeWizardRequest]);

  const openOn = useCallback((to: WizardStep) => {
    setStep(to);
    setWizardOpen(true);
  }, []);
  const closeWizard = useCallback(() => {
    setWizardOpen(false);
    setStep(0);
    useLeftWizard.getState().leave(useCorvaneStore.getState().activeJobId);
  }, []);
  const openExport = useCallback(() => openOn(3), [openOn]);
  const moveToTourStep = useCallback((index: number) => setStep(toWizardStep(index)), []);
  // The tour walked the steps over sample data: none of them is done for real.
  const finishTour = useCallback(() => {
    endTour();
    setStep(0);
  }, [endTour]);
  const showFailedJob = useCallback(() => {
    setStep(GENERATE_STEP);
    setWizardOpen(true);
  }, []);

  // A kept job is looked up while the home shows: a running one holds the wizard on its
  // generation, a failed one shows its message there, a finished one leaves the home. (The
  // open wizard follows the jobs it starts itself.)
  useCheckStoredJob(tourActive || wizardOpen ? null : activeJobId, showFailedJob);
  const heldByJob = jobRunning && activeJobId !== leftJob;
  useLayoutEffect(() => {
    if (heldByJob && !wizardOpen && !tourActive) openOn(GENERATE_STEP);
  }, [heldByJob, wizardOpen, tourActive, openOn]);
  const showWizard = wizardOpen || heldByJob || tourActive;
  return (
    <SampleDataProvider active={tourActive} data={tourActive ? TOUR_SAMPLE : null}>
      <div className="flex h-full min-h-0 flex-col">
        {showWizard ? (
          <Suspense fallback={<WizardFallback />}>
            <CorvaneWizard
              step={wizardOpen || tourActive ? step : GENERATE_STEP}
              tourActive={tourActive}
              anchors={anchors}
              jobNotice={jobNotice}
              onStepChange={openOn}
              onClose={closeWizard}
            />
          </Suspense>
        ) : (
          <CorvaneHome onStart={() => openOn(step)} onReExport={openExport} jobNotice={jobNotice} />
        )}
      </div>
      {/* A resume starts the controller afresh, on the step it rewrote. */}
      <JourneyController
        key={resumes}
        persistKey={CORVANE_TOUR_KEY}
        steps={tourSteps}
        run={tourActive}
        forceResume={forceResume}
        onStepChange={moveToTourStep}
        onComplete={finishTour}
        onSkip={finishTour}
      />
    </SampleDataProvider>
  );
}
