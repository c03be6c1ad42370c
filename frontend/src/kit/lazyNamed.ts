import { lazy, type ComponentType, type LazyExoticComponent } from "react";

/** A part of the front end whose script could not be loaded. */
export class ChunkLoadError extends Error {
  constructor(cause: unknown) {
    super("A part of the program could not be loaded.", { cause });
    this.name = "ChunkLoadError";
  }
}

/**
 * A component that is loaded from its own script on first render, picked from its module by
 * export name. Render it inside a Suspense boundary; a failed load throws a ChunkLoadError to
 * the nearest error boundary.
 */
// Any props, as React's own `lazy` takes.
// eslint-disable-next-line @typescript-eslint/no-explicit-any
export function lazyNamed<K extends string, C extends ComponentType<any>>(
  load: () => Promise<Record<K, C>>,
  name: K,
): LazyExoticComponent<C> {
  return lazy(() =>
    load().then(
      (module) => ({ default: module[name] }),
      (cause: unknown) => {
        throw new ChunkLoadError(cause);
      },
    ),
  );
}
