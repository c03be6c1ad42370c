// Finds a job left running by an earlier session.
import { useEffect, useState } from "react";
import { getProgress } from "../api.ts";
import { useCorvaneStore } from "../store.ts";
import { isTerminal, type JobProgress } from "../types.ts";
import { dataOf } from "./jobAnswers.ts";

interface Found {
  jobId: string;
  job: JobProgress;
}

/**
 * The stored active job when the Bridge reports it still running, else null. A job the Bridge
 * reports finished is cleared from the store. Looks only while `enabled`.
 */
export function useRecovery(jobId: string | null, enabled: boolean): JobProgress | null {
  const [found, setFound] = useState<Found | null>(null);

  useEffect(() => {
    if (!enabled || jobId === null) return;
    let current = true;
    void getProgress(jobId).then((result) => {
      if (!current) return;
      const job = dataOf(result);
      if (job === null) {
        setFound(null);
      } else if (isTerminal(job.status)) {
        setFound(null);
        useCorvaneStore.getState().setActiveJobId(null);
      } else {
        setFound({ jobId, job });
      }
    });
    return () => {
      current = false;
    };
  }, [jobId, enabled]);

  return enabled && found !== null && found.jobId === jobId ? found.job : null;
}
