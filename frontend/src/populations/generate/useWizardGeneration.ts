// The wizard's generation run: start the job, count the seconds, poll until the job ends.
import { useCallback, useEffect, useRef, useState } from "react";
import { failureText } from "../answerText.ts";
import { getProgress, startGeneration } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import {
  isTerminal,
  type GenerationRequest,
  type PopulationFormat,
} from "../../shared/population/types.ts";
import { dataOf, forgetUnknownJob } from "./jobAnswers.ts";

export const TICK_MS = 1000;
export const POLL_MS = 1000;
/** Unsuccessful polls in a row that end the wait. */
export const MAX_FAILED_POLLS = 3;

export const GENERATION_FAILED_TEXT = "Generation failed";
export const START_UNREACHABLE_TEXT = "Cannot reach Bridge API.";
export const CANCELLED_TEXT = "Generation was cancelled.";
export const LOST_CONNECTION_TEXT =
  "Lost connection to the Bridge during generation. The job may still be running — reconnect " +
  "and check Seed & Export, or generate again.";

export interface WizardChoices {
  count: number;
  format: PopulationFormat;
  /** Unset for the national average. */
  geographicFocus?: string;
}

export interface WizardGeneration {
  running: boolean;
  /** The job's progress, 0 to 100. */
  progress: number;
  /** Whole seconds since the start. */
  elapsed: number;
  error: string | null;
  generate: (choices: WizardChoices) => Promise<void>;
}

type Timer = ReturnType<typeof setInterval>;

interface Run {
  stopped: boolean;
  clock: Timer | null;
  poll: Timer | null;
}

function stopRun(run: Run | null) {
  if (run === null) return;
  run.stopped = true;
  if (run.clock !== null) clearInterval(run.clock);
  if (run.poll !== null) clearInterval(run.poll);
  run.clock = null;
  run.poll = null;
}

/** The running active job with its progress, or null. */
function runningActiveJob() {
  const { activeJobId, jobProgress } = useCorvaneStore.getState();
  if (activeJobId === null || jobProgress === null || isTerminal(jobProgress.status)) return null;
  return { jobId: activeJobId, job: jobProgress };
}

/** The start of a job from its start time, now when that cannot be read. */
function startOf(startedAt: string | undefined): number {
  const time = startedAt === undefined ? Number.NaN : Date.parse(startedAt);
  return Number.isNaN(time) ? Date.now() : time;
}

/**
 * Starts and follows the wizard's jobs; a running active job is followed from the first render.
 * `notice` is the error shown until a generation starts.
 */
export function useWizardGeneration(
  onContinue: () => void,
  notice: string | null = null,
): WizardGeneration {
  const [resumed] = useState(runningActiveJob);
  const [running, setRunning] = useState(resumed !== null);
  const [progress, setProgress] = useState(resumed?.job.progressPercent ?? 0);
  const [elapsed, setElapsed] = useState(0);
  const [error, setError] = useState<string | null>(resumed === null ? notice : null);
  const current = useRef<Run | null>(null);
  const continueRef = useRef(onContinue);

  useEffect(() => {
    continueRef.current = onContinue;
  }, [onContinue]);

  // Leaving the step stops both timers; the job goes on in the Bridge.
  useEffect(() => () => stopRun(current.current), []);

  const end = useCallback((run: Run, message: string | null) => {
    stopRun(run);
    setRunning(false);
    if (message !== null) setError(message);
  }, []);

  const pollJob = useCallback(
    (run: Run, jobId: string) => {
      let failures = 0;
      // One request at a time: a Bridge slower than the interval gets no second one.
      let asking = false;
      run.poll = setInterval(async () => {
        if (asking) return;
        asking = true;
        const result = await getProgress(jobId);
        asking = false;
        if (run.stopped) return;
        forgetUnknownJob(jobId, result);
        const job = dataOf(result);
        if (job === null) {
          failures += 1;
          if (failures >= MAX_FAILED_POLLS) end(run, LOST_CONNECTION_TEXT);
          return;
        }
        failures = 0;
        setProgress(job.progressPercent);
        useCorvaneStore.getState().setJobProgress(job);
        if (job.status === "complete") {
          end(run, null);
          continueRef.current();
        } else if (job.status === "failed") {
          end(run, job.error || GENERATION_FAILED_TEXT);
        } else if (job.status === "cancelled") {
          // A cancelled job never runs again: waiting on it would poll for good.
          end(run, CANCELLED_TEXT);
        }
      }, POLL_MS);
    },
    [end],
  );

  const startClock = useCallback((run: Run, startedAt: number) => {
    const tick = () => setElapsed(Math.max(0, Math.floor((Date.now() - startedAt) / 1000)));
    tick();
    run.clock = setInterval(tick, TICK_MS);
  }, []);

  useEffect(() => {
    if (resumed === null) return;
    const run: Run = { stopped: false, clock: null, poll: null };
    current.current = run;
    startClock(run, startOf(resumed.job.startedAt));
    pollJob(run, resumed.jobId);
    return () => stopRun(run);
  }, [resumed, startClock, pollJob]);

  const generate = useCallback(
    async (choices: WizardChoices) => {
      if (current.current !== null && !current.current.stopped) return;
      const run: Run = { stopped: false, clock: null, poll: null };
      current.current = run;
      setRunning(true);
      setError(null);
      setProgress(0);
      setElapsed(0);
      startClock(run, Date.now());

      const profile = useCorvaneStore.getState().selectedProfile;
      const request: GenerationRequest = { count: choices.count, format: choices.format };
      if (profile) request.profile = profile;
      if (choices.geographicFocus) request.geographicFocus = choices.geographicFocus;
      const result = await startGeneration(request);
      const started = dataOf(result);
      if (started === null) {
        end(run, failureText(result, GENERATION_FAILED_TEXT, START_UNREACHABLE_TEXT));
        return;
      }
      // The job is the active one even when the step was left meanwhile.
      useCorvaneStore.getState().setActiveJob(started.jobId, {
        count: choices.count,
        format: choices.format,
        geographicFocus: choices.geographicFocus,
      });
      if (!run.stopped) pollJob(run, started.jobId);
    },
    [end, pollJob, startClock],
  );

  return { running, progress, elapsed, error, generate };
}
