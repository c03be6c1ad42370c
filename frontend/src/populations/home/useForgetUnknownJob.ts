import { useEffect } from "react";
import { getProgress } from "../api.ts";
import { forgetUnknownJob } from "../generate/jobAnswers.ts";

/**
 * Asks the Bridge once about a stored active job and clears it when the Bridge does not know it
 * (a job of an earlier session that the restarted Bridge has forgotten).
 */
export function useForgetUnknownJob(jobId: string | null): void {
  useEffect(() => {
    if (jobId === null) return;
    void getProgress(jobId).then((result) => forgetUnknownJob(jobId, result));
  }, [jobId]);
}
