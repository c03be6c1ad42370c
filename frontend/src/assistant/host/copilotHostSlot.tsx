import { useState } from "react";
import { lazyNamed } from "../../kit/lazyNamed.ts";
import { scriptChunk } from "../../kit/scriptChunk.ts";
import type { CopilotHostProps } from "./CopilotHost.tsx";

// The copilot host from its own script. Once the script is in, the host is drawn at once: a lazy
// component suspends on its first render even then, and the frame would wait out its fallback.

let loadedAt: number | undefined;

const host = scriptChunk(() =>
  import("./CopilotHost.tsx").then((module) => {
    loadedAt ??= performance.now();
    return module;
  }),
);

/** When the host's script was in, on the page's clock; undefined before. */
export function copilotHostLoadedAt(): number | undefined {
  return loadedAt;
}

/** Loads the host's script; the first open after it draws without waiting. */
export const loadCopilotHost = host.load;

/** Loads the host's script ahead, ignoring a failure (the open reports one). */
export const prefetchCopilotHost = host.prefetch;

// React's `lazy` keeps a failed load for good: a retry takes a component of its own.
let LazyHost = lazyNamed(loadCopilotHost, "CopilotHost");

/** Makes the next mount of the host load its script again when the last load failed. */
export function retryCopilotHost(): void {
  if (host.loaded() === null) LazyHost = lazyNamed(loadCopilotHost, "CopilotHost");
}

/** The copilot host; render it inside an error boundary and a Suspense boundary. */
export function CopilotHost(props: CopilotHostProps) {
  // Chosen once per mount, so the host is never swapped for another component under it.
  const [Host] = useState(() => host.loaded()?.CopilotHost ?? LazyHost);
  return <Host {...props} />;
}
