// A long answer can arrive as one piece of thousands of lines. Handing them all to the consumer
// without a pause would hold the page's main thread for the whole piece, so the reader gives
// the page a frame whenever it has worked for a slice.

export const SLICE_MS = 8;
// Where no frame comes (a hidden window), the reader goes on after this long.
export const NO_FRAME_MS = 50;

/** Resolves once the page has had its next frame painted, or after `NO_FRAME_MS` without one. */
export function afterNextFrame(): Promise<void> {
  return new Promise<void>((resolve) => {
    let done = false;
    const go = () => {
      if (done) return;
      done = true;
      clearTimeout(fallback);
      resolve();
    };
    const fallback = setTimeout(go, NO_FRAME_MS);
    // A frame's callback runs before its paint; the task after it runs once it is painted.
    if (typeof requestAnimationFrame === "function") requestAnimationFrame(() => setTimeout(go, 0));
  });
}

/** A pause to await after each event: it lets the page draw once a slice has been used up. */
export function createPacer(
  now: () => number = () => performance.now(),
  turn: () => Promise<void> = afterNextFrame,
): () => Promise<void> {
  let sliceStart = now();
  return async () => {
    if (now() - sliceStart < SLICE_MS) return;
    await turn();
    sliceStart = now();
  };
}
