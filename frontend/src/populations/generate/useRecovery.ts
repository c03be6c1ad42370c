// Finds a job left running by an earlier session, or tells how it failed.
import { useEffect, useState } from "react";
import { getProgress } from "../api.ts";
import { isTerminal, type JobProgress } from "../../shared/population/types.ts";
import { recordFailedJob, useFailedJobMessage } from "./failedJob.ts";
import { dataOf, forgetEndedJob, RECHECK_MS } from "./jobAnswers.ts";
import { NETWORK_ERROR } from "../../bridge/envelope.ts";
import { GENERATION_FAILED_TEXT } from "./useWizardGeneration.ts";

interface Found {
  jobId: string;
  job: JobProgress;
}

export interface Recovery {
  /** The stored job when the Bridge reports it still running. */
  job: JobProgress | null;
  /** The Bridge's message about a stored job that failed, until another job is active. */
  failure: string | null;
}

/**
 * Looks the stored active job up while `enabled`, again while the Bridge cannot be reached. A
 * job the Bridge reports finished, or does not know, is cleared from the store, also when the
 * answer comes after the page was left; a failed one only while the page shows its message.
 */
export function useRecovery(jobId: string | null, enabled: boolean): Recovery {
  const [found, setFound] = useState<Found | null>(null);
  const failure = useFailedJobMessage();

  useEffect(() => {
    if (!enabled || jobId === null) return;
    let current = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const ask = async () => {
      const result = await getProgress(jobId);
      const job = dataOf(result);
      if (job?.status === "failed") {
        if (!current) return;
        recordFailedJob(jobId, job.error || GENERATION_FAILED_TEXT);
      }
      forgetEndedJob(jobId, result);
      if (!current) return;
      setFound(job !== null && !isTerminal(job.status) ? { jobId, job } : null);
      if (job === null && result.error?.code === NETWORK_ERROR) retry = setTimeout(ask, RECHECK_MS);
    };
    void ask();
    return () => {
      current = false;
      clearTimeout(retry);
    };
  }, [jobId, enabled]);

  return { job: enabled && found !== null && found.jobId === jobId ? found.job : null, failure };
}
