import { useEffect, useRef } from "react";
import { getProgress } from "../api.ts";
import { recordFailedJob } from "../generate/failedJob.ts";
import { dataOf, forgetUnknownJob, RECHECK_MS } from "../generate/jobAnswers.ts";
import { GENERATION_FAILED_TEXT } from "../generate/useWizardGeneration.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";

/**
 * Asks the Bridge how an active job of unknown progress (one kept from an earlier session)
 * stands. Its answer becomes the job's progress; a job the Bridge does not know is cleared; a
 * failed one is recorded as failed (`recordFailedJob`) and `onFailed` called. An unreachable Bridge is
 * asked again while the caller stays mounted.
 */
export function useCheckStoredJob(jobId: string | null, onFailed: () => void): void {
  const failed = useRef(onFailed);
  useEffect(() => {
    failed.current = onFailed;
  }, [onFailed]);

  useEffect(() => {
    if (jobId === null || useCorvaneStore.getState().jobProgress !== null) return;
    let mounted = true;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const ask = async () => {
      const result = await getProgress(jobId);
      forgetUnknownJob(jobId, result);
      const job = dataOf(result);
      if (job === null) {
        if (mounted && result.error?.code === "NETWORK_ERROR") retry = setTimeout(ask, RECHECK_MS);
        return;
      }
      const store = useCorvaneStore.getState();
      // Another view may have followed the job meanwhile; its progress is as new.
      if (store.activeJobId !== jobId || store.jobProgress !== null) return;
      if (job.status === "failed") {
        // Cleared only where its message shows.
        if (!mounted) return;
        recordFailedJob(jobId, job.error || GENERATION_FAILED_TEXT);
        failed.current();
      } else {
        store.setJobProgress(job);
      }
    };
    void ask();
    return () => {
      mounted = false;
      clearTimeout(retry);
    };
  }, [jobId]);
}
