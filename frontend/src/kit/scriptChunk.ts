import { useEffect } from "react";

// A view's own script, fetched once: on demand, or ahead when the page is first idle. Once it has
// arrived its module is at hand, so a view shown then is drawn without waiting a turn.

export interface ScriptChunk<M> {
  /** Fetches the script once; a failed fetch is tried again on the next call. */
  load: () => Promise<M>;
  /** The module once its script has arrived; null before. */
  loaded: () => M | null;
  /** Fetches the script ahead, ignoring a failure (showing the view reports one). */
  prefetch: () => void;
}

export function scriptChunk<M>(importer: () => Promise<M>): ScriptChunk<M> {
  let loading: Promise<M> | null = null;
  let module: M | null = null;
  const load = () =>
    (loading ??= importer().then(
      (arrived) => (module = arrived),
      (cause: unknown) => {
        loading = null;
        throw cause;
      },
    ));
  return {
    load,
    loaded: () => module,
    prefetch: () => void load().catch(() => undefined),
  };
}

/**
 * Runs `run` once, when the page is first idle (at most `timeoutMs` from now), or after
 * `fallbackMs` where the page has no idle callbacks.
 */
export function useWhenIdle(run: () => void, timeoutMs: number, fallbackMs: number): void {
  useEffect(() => {
    if (typeof window.requestIdleCallback !== "function") {
      const timer = window.setTimeout(run, fallbackMs);
      return () => window.clearTimeout(timer);
    }
    const handle = window.requestIdleCallback(run, { timeout: timeoutMs });
    return () => window.cancelIdleCallback(handle);
  }, [run, timeoutMs, fallbackMs]);
}
