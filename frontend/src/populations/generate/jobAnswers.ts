// Reading the Bridge's answers about generation jobs.
import type { BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { isTerminal, type JobProgress } from "../../shared/population/types.ts";

/** How long an unreachable Bridge is given before a stored job is looked up again. */
export const RECHECK_MS = 2000;

/** The answer's data when it succeeded with some, else null. */
export function dataOf<T>(result: BridgeResult<T>): T | null {
  return result.success && result.data !== undefined && result.data !== null ? result.data : null;
}

/** Whether the Bridge answered that it does not know the job (a restarted Bridge, say). */
export function isUnknownJob(result: BridgeResult<unknown>): boolean {
  return result.success !== true && result.error?.code === "NOT_FOUND";
}

/** Clears the store's active job when it is still `jobId`. */
function clearActiveJob(jobId: string): void {
  const store = useCorvaneStore.getState();
  if (store.activeJobId === jobId) store.setActiveJobId(null);
}

/** Clears the store's active job when it is `jobId` and the Bridge no longer knows it. */
export function forgetUnknownJob(jobId: string, result: BridgeResult<JobProgress>): void {
  if (isUnknownJob(result)) clearActiveJob(jobId);
}

/** Clears the store's active job when it is `jobId` and the job has ended or is unknown. */
export function forgetEndedJob(jobId: string, result: BridgeResult<JobProgress>): void {
  const job = dataOf(result);
  if (job !== null ? isTerminal(job.status) : isUnknownJob(result)) clearActiveJob(jobId);
}
