import { useEffect, useId, useState } from "react";
import { usePaneSelection } from "../../shared/selection/usePaneSelection.ts";
import { Button } from "../../kit/Button.tsx";
import { leadingNumber } from "../../kit/numbers.ts";
import { NumericInput } from "../../kit/NumericInput.tsx";
import { Ribbon } from "../../kit/Ribbon.tsx";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { TitledCard } from "../TitledCard.tsx";
import { LearnedProfiles } from "./LearnedProfiles.tsx";
import { fetchProfiles, requestLearning, type LearnTexts } from "./learning.ts";

const SUBTITLE =
  "Analyze sample data from a connected database to learn distributions, code frequencies, " +
  "and formats.";
const DESCRIPTION =
  "Analyze sample data from your connected database to learn distribution patterns, " +
  "code frequencies, and data formats.";
/** Where this page publishes its selection for the assistant. */
export const LEARN_PANE = "/corvane/learn";
const TEXTS: LearnTexts = { fallback: "Learning failed", unreachable: "Cannot reach Bridge API" };

/** The /learn page: learning with a chosen sample size and the learned profiles. */
export function LearnView() {
  const setProfiles = useCorvaneStore((s) => s.setProfiles);
  const selectedProfile = useCorvaneStore((s) => s.selectedProfile);
  // The field's text; the number it starts with is sent, 0 for an emptied field.
  const [sampleText, setSampleText] = useState("500");
  const sampleSize = leadingNumber(sampleText);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fieldId = useId();
  usePaneSelection(LEARN_PANE, {
    ...(selectedProfile === null ? {} : { selectedProfile }),
    sampleSize,
  });

  useEffect(() => {
    void fetchProfiles().then((profiles) => {
      if (profiles !== null) setProfiles(profiles);
    });
  }, [setProfiles]);

  const start = async () => {
    setRunning(true);
    setError(null);
    const outcome = await requestLearning(sampleSize, TEXTS);
    if (outcome.kind === "error") {
      setError(outcome.message);
    } else if (outcome.kind === "learned") {
      const profiles = await fetchProfiles();
      if (profiles !== null) setProfiles(profiles);
    }
    setRunning(false);
  };

  return (
    <div className="flex h-full flex-col overflow-auto">
      <Ribbon title="Learn" subtitle={SUBTITLE} />
      <div className="flex flex-col gap-desktop-md p-desktop-md">
        <TitledCard
          title="Learn from Database"
          description={DESCRIPTION}
          body={{ className: "flex flex-col gap-desktop-sm" }}
        >
          <div className="flex flex-wrap items-end gap-desktop-sm">
            <div className="flex w-40 flex-col gap-1">
              <label htmlFor={fieldId} className="text-desktop-xs text-text-secondary">
                Sample Size
              </label>
              <NumericInput
                id={fieldId}
                min={10}
                max={10000}
                value={sampleText}
                onValueChange={setSampleText}
              />
            </div>
            <Button loading={running} onClick={() => void start()}>
              Start Learning
            </Button>
          </div>
          <MessageLine message={error} />
        </TitledCard>
        <LearnedProfiles />
      </div>
    </div>
  );
}
