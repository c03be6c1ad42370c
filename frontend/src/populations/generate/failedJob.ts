// The message of a stored job found failed, kept for the views that show the last job.
import { create } from "zustand";
import { useCorvaneStore } from "../../shared/population/store.ts";

interface FailedJob {
  jobId: string;
  message: string;
}

const useFailedJob = create<{ failed: FailedJob | null }>()(() => ({ failed: null }));

/**
 * Records, where its message shows, that the stored active job `jobId` failed: the job is
 * cleared from the store, and every view of the last job says how it ended until another job
 * is active.
 */
export function recordFailedJob(jobId: string, message: string): void {
  const store = useCorvaneStore.getState();
  if (store.activeJobId !== jobId) return;
  useFailedJob.setState({ failed: { jobId, message } });
  store.setActiveJobId(null);
}

/** The message of the last stored job found failed, while no other job is active. */
export function useFailedJobMessage(): string | null {
  const failed = useFailedJob((s) => s.failed);
  const activeJobId = useCorvaneStore((s) => s.activeJobId);
  if (failed === null || (activeJobId !== null && activeJobId !== failed.jobId)) return null;
  return failed.message;
}

/** Forgets the recorded failure (for tests). */
export function forgetFailedJob(): void {
  useFailedJob.setState({ failed: null });
}
