import type { RefObject } from "react";
import { ArrowLeft } from "lucide-react";
import {
  SAMPLE_CONNECTION,
  SAMPLE_FK,
  SAMPLE_PROVIDER,
  SAMPLE_ROW_COUNTS,
} from "../tour/sampleData.tsx";
import { Button } from "../../kit/Button.tsx";
import { Stepper } from "../../kit/Stepper.tsx";
import { ExportView } from "../export/ExportView.tsx";
import { GenerateStep } from "../generate/GenerateStep.tsx";
import { LearnStep } from "../learn/LearnStep.tsx";
import { SchemaStep } from "../schema/SchemaStep.tsx";
import { SeedResults } from "../seed/SeedResults.tsx";
import { toWizardStep, WIZARD_STEPS, type WizardStep } from "./wizardSteps.ts";

/** What the tour's four bubbles point at. */
export interface WizardTourAnchors {
  schema: RefObject<HTMLDivElement | null>;
  learn: RefObject<HTMLButtonElement | null>;
  generate: RefObject<HTMLButtonElement | null>;
  seed: RefObject<HTMLDivElement | null>;
}

const HEADER = "flex shrink-0 items-center gap-4 border-b border-shell-border px-6 py-4";

export interface CorvaneWizardProps {
  step: WizardStep;
  tourActive: boolean;
  anchors: WizardTourAnchors;
  /** A message about the last job, for the Generate step. */
  jobNotice?: string | null;
  onStepChange: (step: WizardStep) => void;
  /** The header's Back. */
  onClose: () => void;
}

export function CorvaneWizard({
  step,
  tourActive,
  anchors,
  jobNotice = null,
  onStepChange,
  onClose,
}: CorvaneWizardProps) {
  const view = (() => {
    switch (step) {
      case 0:
        return <SchemaStep onContinue={() => onStepChange(1)} tourAnchor={anchors.schema} />;
      case 1:
        return (
          <LearnStep
            onContinue={() => onStepChange(2)}
            onBack={() => onStepChange(0)}
            tourAnchor={anchors.learn}
          />
        );
      case 2:
        return (
          <GenerateStep
            onContinue={() => onStepChange(3)}
            onBack={() => onStepChange(1)}
            tourAnchor={anchors.generate}
            jobNotice={jobNotice}
          />
        );
      case 3:
        return tourActive ? (
          // The side margins of the other steps.
          <div className="p-desktop-md">
            <SeedResults
              tableRowCounts={SAMPLE_ROW_COUNTS}
              fkIntegrity={SAMPLE_FK}
              connectionString={SAMPLE_CONNECTION}
              provider={SAMPLE_PROVIDER}
              tourAnchor={anchors.seed}
            />
          </div>
        ) : (
          <ExportView onBack={() => onStepChange(2)} />
        );
    }
  })();

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className={HEADER}>
        <Button variant="ghost" size="sm" leftIcon={<ArrowLeft aria-hidden />} onClick={onClose}>
          Back
        </Button>
        <div className="min-w-0 flex-1">
          <Stepper
            steps={WIZARD_STEPS}
            currentStep={step}
            onStepClick={tourActive ? undefined : (index) => onStepChange(toWizardStep(index))}
          />
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">{view}</div>
    </div>
  );
}
