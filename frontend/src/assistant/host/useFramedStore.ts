import { useCallback, useSyncExternalStore } from "react";

// A view that follows a store draws at most once per frame: a change with no frame pending is
// drawn at once, the changes that follow it before the next frame are drawn together then.
// While an answer streams, its pieces arrive far faster than frames.

interface Followed<S> {
  getState: () => S;
  subscribe: (listener: () => void) => () => void;
}

function nextFrame(run: () => void): number {
  return typeof requestAnimationFrame === "function"
    ? requestAnimationFrame(run)
    : window.setTimeout(run, 16);
}

function cancelFrame(handle: number): void {
  if (typeof cancelAnimationFrame === "function") cancelAnimationFrame(handle);
  else window.clearTimeout(handle);
}

/** `store.subscribe`, with the listener called at most once per frame. */
export function subscribeFramed<S>(store: Followed<S>, listener: () => void): () => void {
  let frame: number | null = null;
  let changed = false;
  const tick = () => {
    frame = null;
    if (!changed) return;
    changed = false;
    listener();
    frame = nextFrame(tick);
  };
  const unsubscribe = store.subscribe(() => {
    if (frame !== null) {
      changed = true;
      return;
    }
    listener();
    frame = nextFrame(tick);
  });
  return () => {
    unsubscribe();
    if (frame !== null) cancelFrame(frame);
  };
}

/** The selected part of the store, drawn again at most once per frame. */
export function useFramedStore<S, U>(store: Followed<S>, selector: (state: S) => U): U {
  const subscribe = useCallback(
    (listener: () => void) => subscribeFramed(store, listener),
    [store],
  );
  const snapshot = () => selector(store.getState());
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
