import { shellInvoke } from "../host/invoke.ts";
import { fallbackBridgeBase } from "./constants.ts";

export interface BridgeConnection {
  mode: string;
  apiBase: string;
}

// The connection cached for the page, and the host request under way. `generation` grows with
// every invalidation so that a request started before it does not refill the cache.
let cached: BridgeConnection | null = null;
let pending: Promise<BridgeConnection> | null = null;
let generation = 0;

function isConnection(answer: unknown): answer is BridgeConnection {
  if (typeof answer !== "object" || answer === null) return false;
  const apiBase = (answer as { apiBase?: unknown }).apiBase;
  return typeof apiBase === "string" && apiBase !== "";
}

async function askHost(): Promise<BridgeConnection> {
  const answer = await shellInvoke("get_bridge_connection");
  return isConnection(answer) ? answer : { mode: "sidecar", apiBase: fallbackBridgeBase() };
}

/** The Bridge's base URL: asked of the host once, shared by concurrent callers, then cached. */
export async function resolveBridgeBase(): Promise<string> {
  if (cached !== null) return cached.apiBase;
  if (pending === null) {
    const started = generation;
    const request = askHost().then((connection) => {
      if (started === generation) {
        cached = connection;
        pending = null;
      }
      return connection;
    });
    pending = request;
  }
  return (await pending).apiBase;
}

/**
 * Reports that a request to the resolved base failed with a network error (the fetch itself
 * rejected). The cached base is dropped, so the next `resolveBridgeBase` asks the host again: the
 * host may have written its connection only after this page cached the fallback, or moved the
 * Bridge to another port on a restart.
 */
export function invalidateBridgeBase(): void {
  generation += 1;
  cached = null;
  pending = null;
}
