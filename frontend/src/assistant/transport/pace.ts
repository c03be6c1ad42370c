// A long answer can arrive as one chunk of thousands of lines. Handing them all to the consumer
// without a pause would hold the page's main thread for the whole chunk, so the reader gives
// the page a turn whenever it has worked for a slice.

export const SLICE_MS = 8;

/** A pause to await after each event: it lets the page run once a slice has been used up. */
export function createPacer(now: () => number = () => performance.now()): () => Promise<void> {
  let sliceStart = now();
  return async () => {
    if (now() - sliceStart < SLICE_MS) return;
    await new Promise<void>((resolve) => setTimeout(resolve, 0));
    sliceStart = now();
  };
}
