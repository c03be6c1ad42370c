import { useEffect } from "react";
import { loadCopilotHost } from "./copilotHostSlot.tsx";

// The copilot's script is loaded while the frame is idle after its first paint, so the first
// open of the panel does not wait for it; the first page stays without it.

const IDLE_TIMEOUT_MS = 2000;
const FALLBACK_DELAY_MS = 300;

function load(): void {
  // A failed load is reported when the panel opens and asks for the script itself.
  loadCopilotHost().catch(() => undefined);
}

/** Loads the copilot host's script once, when the page is first idle. */
export function useCopilotPrefetch(): void {
  useEffect(() => {
    if (typeof window.requestIdleCallback === "function") {
      const handle = window.requestIdleCallback(load, { timeout: IDLE_TIMEOUT_MS });
      return () => window.cancelIdleCallback(handle);
    }
    const timer = window.setTimeout(load, FALLBACK_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, []);
}
