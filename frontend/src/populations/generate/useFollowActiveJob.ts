// Keeps the store's progress of a running active job current while some view shows it. The
// views share one poll; it stops when the last of them is gone or the job has ended.
import { useEffect } from "react";
import { getProgress } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { isTerminal } from "../../shared/population/types.ts";
import { dataOf, forgetUnknownJob } from "./jobAnswers.ts";

export const FOLLOW_POLL_MS = 1000;

let viewers = 0;
let timer: ReturnType<typeof setInterval> | null = null;
let asking = false;

/** The active job while its stored progress says it runs, else null. */
function runningJob(): string | null {
  const { activeJobId, jobProgress } = useCorvaneStore.getState();
  if (activeJobId === null || jobProgress === null || isTerminal(jobProgress.status)) return null;
  return activeJobId;
}

async function ask(): Promise<void> {
  const jobId = runningJob();
  // One request at a time: a Bridge slower than the interval gets no second one.
  if (jobId === null || asking) return;
  asking = true;
  const result = await getProgress(jobId);
  asking = false;
  // A job the Bridge no longer knows is dropped with its progress.
  forgetUnknownJob(jobId, result);
  const job = dataOf(result);
  // Other unsuccessful answers leave the progress as it was; the next poll asks again.
  if (job !== null && runningJob() === jobId) useCorvaneStore.getState().setJobProgress(job);
}

function watch(): () => void {
  viewers += 1;
  if (timer === null) {
    timer = setInterval(() => void ask(), FOLLOW_POLL_MS);
    void ask();
  }
  return () => {
    viewers -= 1;
    if (viewers === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}

/** While `showing` (the view shows the active job as running), the stored progress follows it. */
export function useFollowActiveJob(showing: boolean): void {
  useEffect(() => (showing ? watch() : undefined), [showing]);
}
