// Writes of an answer while it streams: the first change at once, then at most one write per
// interval, the last change of each interval written at its end. Per piece only a flag is set;
// the thread is made into text only when it is written.

export const STREAM_WRITE_INTERVAL_MS = 1000;

export interface StreamingWrites {
  /** Writes now, or at the end of the running interval. */
  soon: (threadId: string) => void;
  /** Writes now; what was waiting for the interval is in it. */
  now: (threadId: string) => void;
}

export function createStreamingWrites(
  persist: (threadId: string) => void,
  intervalMs = STREAM_WRITE_INTERVAL_MS,
): StreamingWrites {
  let cooling = false;
  let due: string | undefined;

  const coolDown = () => {
    cooling = true;
    setTimeout(() => {
      cooling = false;
      if (due === undefined) return;
      const threadId = due;
      due = undefined;
      persist(threadId);
      coolDown();
    }, intervalMs);
  };

  return {
    soon: (threadId) => {
      if (cooling) {
        due = threadId;
        return;
      }
      persist(threadId);
      coolDown();
    },
    now: (threadId) => {
      due = undefined;
      persist(threadId);
    },
  };
}
