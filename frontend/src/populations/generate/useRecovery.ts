// Finds a job left running by an earlier session.
import { useEffect, useState } from "react";
import { getProgress } from "../api.ts";
import { isTerminal, type JobProgress } from "../types.ts";
import { dataOf, forgetEndedJob } from "./jobAnswers.ts";

interface Found {
  jobId: string;
  job: JobProgress;
}

/**
 * The stored active job when the Bridge reports it still running, else null. A job the Bridge
 * reports finished, or does not know, is cleared from the store, also when the answer comes after
 * the page was left. Looks only while `enabled`.
 */
export function useRecovery(jobId: string | null, enabled: boolean): JobProgress | null {
  const [found, setFound] = useState<Found | null>(null);

  useEffect(() => {
    if (!enabled || jobId === null) return;
    let current = true;
    void getProgress(jobId).then((result) => {
      forgetEndedJob(jobId, result);
      if (!current) return;
      const job = dataOf(result);
      setFound(job !== null && !isTerminal(job.status) ? { jobId, job } : null);
    });
    return () => {
      current = false;
    };
  }, [jobId, enabled]);

  return enabled && found !== null && found.jobId === jobId ? found.job : null;
}
