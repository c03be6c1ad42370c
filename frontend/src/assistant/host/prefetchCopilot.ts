import { useWhenIdle } from "../../kit/scriptChunk.ts";
import { prefetchCopilotHost } from "./copilotHostSlot.tsx";

// The copilot's script is loaded while the frame is idle after its first paint, so the first
// open of the panel does not wait for it; the first page stays without it.

const IDLE_TIMEOUT_MS = 2000;
const FALLBACK_DELAY_MS = 300;

/** Loads the copilot host's script once, when the page is first idle. */
export function useCopilotPrefetch(): void {
  useWhenIdle(prefetchCopilotHost, IDLE_TIMEOUT_MS, FALLBACK_DELAY_MS);
}
