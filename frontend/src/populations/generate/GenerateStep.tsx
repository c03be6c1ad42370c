import { useId, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { countOf } from "../../kit/numbers.ts";
import { NumericInput } from "../../kit/NumericInput.tsx";
import { ProgressBar } from "../../kit/ProgressBar.tsx";
import { Select, SelectItem } from "../../kit/Select.tsx";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { StepNav, type WizardStepProps } from "../StepNav.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { CHOSEN } from "../styles.ts";
import { TitledCard } from "../TitledCard.tsx";
import type { PopulationFormat } from "../../shared/population/types.ts";
import { FORMAT_OPTIONS } from "./formats.ts";
import { AUTO_FOCUS, AUTO_FOCUS_LABEL, US_STATES } from "./geography.ts";
import { POPULATION_SIZE_MAX, populationSizeOf, sizeBoundHint } from "./sizeField.ts";
import { FIELD_LABEL, HELP_TEXT } from "./styles.ts";
import { useShownGeneration } from "./useShownGeneration.ts";
import { useWizardGeneration } from "./useWizardGeneration.ts";

/** Elapsed seconds from which the elapsed time shows. */
const ELAPSED_SHOWN_FROM = 5;
const DEMOGRAPHICS_TEXT =
  "Auto from CDC — age, sex, and race distributions grounded in census data for selected region.";

export interface GenerateStepProps extends WizardStepProps {
  /** A message about the last job, shown until a generation starts. */
  jobNotice?: string | null;
}

/** The number of patients of the running active job, for a step that picks it up. */
function activeJobCount(): number {
  const { activeJobRequest, jobProgress } = useCorvaneStore.getState();
  return activeJobRequest?.count ?? jobProgress?.totalCount ?? 0;
}

/**
 * The wizard's Generate step: size, focus and format, then a job followed to its end. A running
 * active job is followed from the start.
 */
export function GenerateStep({ onContinue, onBack, tourAnchor, jobNotice }: GenerateStepProps) {
  // The typed text; the size rule applies when the field is left or the form is sent, so that
  // an emptied field can take new digits.
  const [sizeText, setSizeText] = useState(() =>
    String(useCorvaneStore.getState().generationConfig.count),
  );
  const [runCount, setRunCount] = useState(activeJobCount);
  const [focus, setFocus] = useState(AUTO_FOCUS);
  const [format, setFormat] = useState<PopulationFormat>("sql");
  const { running, progress, elapsed, error, generate } = useWizardGeneration(
    onContinue,
    jobNotice,
  );
  const sizeId = useId();
  useShownGeneration(populationSizeOf(sizeText), format);
  const percent = Math.round(progress);

  const applySizeRule = () => {
    const count = populationSizeOf(sizeText);
    setSizeText(String(count));
    return count;
  };

  const start = () => {
    const count = applySizeRule();
    setRunCount(count);
    void generate({
      count,
      format,
      geographicFocus: focus === AUTO_FOCUS ? undefined : focus,
    });
  };

  return (
    <div className="flex flex-col gap-desktop-md p-desktop-md">
      <TitledCard
        title="Population Configuration"
        body={{ className: "flex flex-col gap-desktop-md" }}
      >
        <div className="flex max-w-xs flex-col gap-1">
          <label htmlFor={sizeId} className={FIELD_LABEL}>
            Population Size
          </label>
          <NumericInput
            id={sizeId}
            data-testid="population-size"
            min={1}
            max={POPULATION_SIZE_MAX}
            readValue={populationSizeOf}
            value={sizeText}
            onValueChange={setSizeText}
            onBlur={applySizeRule}
          />
          <p className={HELP_TEXT}>Number of patients to generate</p>
          <MessageLine message={sizeBoundHint(populationSizeOf(sizeText))} role="status" />
        </div>

        <div className="flex max-w-xs flex-col gap-1">
          <span className={FIELD_LABEL}>Geographic Focus</span>
          <Select value={focus} onValueChange={setFocus} ariaLabel="Geographic Focus">
            <SelectItem value={AUTO_FOCUS}>{AUTO_FOCUS_LABEL}</SelectItem>
            {US_STATES.map((state) => (
              <SelectItem key={state} value={state}>
                {state}
              </SelectItem>
            ))}
          </Select>
          <p className={HELP_TEXT}>Epidemiological grounding by region</p>
        </div>

        <div className="flex flex-col gap-1">
          <span className={FIELD_LABEL}>Output Format</span>
          <div className="flex flex-wrap gap-desktop-xs" role="group" aria-label="Output Format">
            {FORMAT_OPTIONS.map((option) => (
              <Button
                key={option.value}
                variant="secondary"
                size="sm"
                aria-pressed={format === option.value}
                className={cn(format === option.value && CHOSEN)}
                onClick={() => setFormat(option.value)}
              >
                {option.label}
              </Button>
            ))}
          </div>
        </div>

        <div className="flex flex-col gap-1">
          <span className={FIELD_LABEL}>Demographics</span>
          <p className="text-desktop-sm text-text-secondary">{DEMOGRAPHICS_TEXT}</p>
        </div>
      </TitledCard>

      {running && (
        <div className="flex flex-col gap-desktop-xs" aria-live="polite">
          <ProgressBar
            value={percent}
            label={`Generating ${countOf(runCount, "patient")}...`}
            showPercent
          />
          {elapsed >= ELAPSED_SHOWN_FROM && (
            <p className="text-desktop-xs text-text-secondary">{`Elapsed: ${elapsed}s`}</p>
          )}
        </div>
      )}
      <MessageLine message={error} />

      <StepNav onBack={onBack} backDisabled={running}>
        <Button ref={tourAnchor} disabled={running} onClick={start}>
          {running ? "Generating..." : "Generate"}
        </Button>
      </StepNav>
    </div>
  );
}
