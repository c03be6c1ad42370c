import { useState } from "react";
import { usePaneSelection } from "../shared/selection/usePaneSelection.ts";
import { useBridgeStatus } from "../bridge/useBridgeStatus.ts";
import { Ribbon } from "../kit/Ribbon.tsx";
import { failureText } from "../populations/answerText.ts";
import { startGeneration } from "../populations/api.ts";
import { Configurator } from "../populations/generate/Configurator.tsx";
import { dataOf } from "../populations/generate/jobAnswers.ts";
import { ProgressView } from "../populations/generate/ProgressView.tsx";
import { RecoveryCard } from "../populations/generate/RecoveryCard.tsx";
import { SavedConfigs } from "../populations/generate/SavedConfigs.tsx";
import { ERROR_BOX } from "../populations/generate/styles.ts";
import { useRecovery } from "../populations/generate/useRecovery.ts";
import { useCorvaneStore } from "../shared/population/store.ts";

const RUNNING_SUBTITLE = "Run in flight — progress streams below.";
const IDLE_SUBTITLE =
  "Configure size, geography, and clinical scenarios for the synthetic population.";
const START_FAILED_TEXT = "Failed to start generation";
const START_UNREACHABLE_TEXT = "Cannot reach Bridge API";
/** Where this page publishes its selection for the assistant. */
export const GENERATE_PANE = "/corvane/generate";

/** The /generate page: configure and start a job, follow it, or pick up an earlier one. */
export function GeneratePage() {
  const activeJobId = useCorvaneStore((s) => s.activeJobId);
  const setActiveJob = useCorvaneStore((s) => s.setActiveJob);
  const setActiveJobId = useCorvaneStore((s) => s.setActiveJobId);
  const count = useCorvaneStore((s) => s.generationConfig.count);
  const format = useCorvaneStore((s) => s.generationConfig.format);
  usePaneSelection(GENERATE_PANE, {
    count,
    format,
    ...(activeJobId === null ? {} : { activeJobId }),
  });
  const online = useBridgeStatus().bridgeStatus === "online";
  // Set by a start or a resume; the view shows while a job is active.
  const [following, setFollowing] = useState(false);
  const [startError, setStartError] = useState<string | null>(null);
  const progressShown = following && activeJobId !== null;
  const { job: recovered, failure } = useRecovery(activeJobId, !progressShown);

  const generate = async () => {
    setStartError(null);
    const config = useCorvaneStore.getState().generationConfig;
    const result = await startGeneration(config);
    const started = dataOf(result);
    if (started === null) {
      setStartError(failureText(result, START_FAILED_TEXT, START_UNREACHABLE_TEXT));
      return;
    }
    setActiveJob(started.jobId, {
      count: config.count,
      format: config.format,
      geographicFocus: config.geographicFocus,
    });
    setFollowing(true);
  };

  const body = (() => {
    if (progressShown) return <ProgressView key={activeJobId} jobId={activeJobId} />;
    if (recovered !== null) {
      return (
        <RecoveryCard
          job={recovered}
          onResume={() => setFollowing(true)}
          onStartFresh={() => setActiveJobId(null)}
        />
      );
    }
    return (
      <>
        <Configurator online={online} onGenerate={() => void generate()} />
        <SavedConfigs />
      </>
    );
  })();

  return (
    <div className="flex h-full flex-col overflow-y-auto">
      <Ribbon
        title="Population Generator"
        subtitle={progressShown ? RUNNING_SUBTITLE : IDLE_SUBTITLE}
      />
      <div className="flex flex-col gap-desktop-md p-desktop-md">
        {startError !== null && (
          <div role="alert" className={ERROR_BOX}>
            {startError}
          </div>
        )}
        {failure !== null && (
          <div role="alert" className={ERROR_BOX}>
            {failure}
          </div>
        )}
        {body}
      </div>
    </div>
  );
}
