// The generation page's follow-up of a job: ask at once, then every 2000 ms until it ends.
import { useCallback, useEffect, useRef, useState } from "react";
import { getProgress } from "../api.ts";
import { isTerminal, type JobProgress } from "../../shared/population/types.ts";
import { dataOf, forgetUnknownJob } from "./jobAnswers.ts";

export const PAGE_POLL_MS = 2000;

export interface JobFollowUp {
  /** The last job the Bridge reported; null before the first answer. */
  job: JobProgress | null;
  /** Every `error` text the answers carried, in order. */
  errors: string[];
  polling: boolean;
  /** Stops polling only; the job goes on in the Bridge. */
  cancel: () => void;
}

/** Follows one job; give the component a key per job so a new job starts afresh. */
export function useJobProgress(jobId: string): JobFollowUp {
  const [job, setJob] = useState<JobProgress | null>(null);
  const [errors, setErrors] = useState<string[]>([]);
  const [polling, setPolling] = useState(true);
  const stopRef = useRef<() => void>(() => {});

  useEffect(() => {
    let stopped = false;
    const stop = () => {
      stopped = true;
      clearInterval(timer);
    };
    // One request at a time: a Bridge slower than the interval gets no second one.
    let asking = false;
    const ask = async () => {
      if (asking) return;
      asking = true;
      const result = await getProgress(jobId);
      asking = false;
      if (stopped) return;
      // A job the Bridge does not know is dropped; the page shows the configurator again.
      forgetUnknownJob(jobId, result);
      const answer = dataOf(result);
      // Other unsuccessful answers are ignored; polling goes on.
      if (answer === null) return;
      setJob(answer);
      const error = answer.error;
      if (error) setErrors((shown) => [...shown, error]);
      if (isTerminal(answer.status)) {
        stop();
        setPolling(false);
      }
    };
    const timer = setInterval(() => void ask(), PAGE_POLL_MS);
    stopRef.current = () => {
      stop();
      setPolling(false);
    };
    void ask();
    return stop;
  }, [jobId]);

  const cancel = useCallback(() => stopRef.current(), []);
  return { job, errors, polling, cancel };
}
