import { useEffect, useRef } from "react";
import { getProgress } from "../api.ts";
import { dataOf, forgetUnknownJob } from "../generate/jobAnswers.ts";
import { GENERATION_FAILED_TEXT } from "../generate/useWizardGeneration.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";

/** How long an unreachable Bridge is given before it is asked again. */
export const RECHECK_MS = 2000;

/**
 * Asks the Bridge how an active job of unknown progress (one kept from an earlier session)
 * stands. Its answer becomes the job's progress; a job the Bridge does not know is cleared; a
 * failed one is cleared too and its message handed to `onFailed`. An unreachable Bridge is
 * asked again while the caller stays mounted.
 */
export function useCheckStoredJob(jobId: string | null, onFailed: (message: string) => void): void {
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
        store.setActiveJobId(null);
        failed.current(job.error || GENERATION_FAILED_TEXT);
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
