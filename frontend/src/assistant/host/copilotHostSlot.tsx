import { useState } from "react";
import { lazyNamed } from "../../kit/lazyNamed.ts";
import type { CopilotHostProps } from "./CopilotHost.tsx";

// The copilot host from its own script. Once the script is in, the host is drawn at once: a lazy
// component suspends on its first render even then, and the frame would wait out its fallback.

type HostModule = typeof import("./CopilotHost.tsx");

let loaded: HostModule | undefined;
let loadedAt: number | undefined;

/** When the host's script was in, on the page's clock; undefined before. */
export function copilotHostLoadedAt(): number | undefined {
  return loadedAt;
}

/** Loads the host's script; the first open after it draws without waiting. */
export function loadCopilotHost(): Promise<HostModule> {
  return import("./CopilotHost.tsx").then((module) => {
    loadedAt ??= performance.now();
    return (loaded = module);
  });
}

const LazyHost = lazyNamed(loadCopilotHost, "CopilotHost");

/** The copilot host; render it inside an error boundary and a Suspense boundary. */
export function CopilotHost(props: CopilotHostProps) {
  // Chosen once per mount, so the host is never swapped for another component under it.
  const [Host] = useState(() => loaded?.CopilotHost ?? LazyHost);
  return <Host {...props} />;
}
