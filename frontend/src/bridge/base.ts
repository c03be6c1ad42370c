import { shellInvoke } from "../host/invoke.ts";
import { BRIDGE_REPORTED_PORT, fallbackBridgeBase } from "./constants.ts";

export interface BridgeConnection {
  mode: string;
  apiBase: string;
}

/** The mode of a Bridge the host started as its own child (not a discovered or service one). */
export const CHILD_BRIDGE_MODE = "sidecar";

// The connection cached for the page, and the host request under way. `generation` grows with
// every invalidation so that a request started before it does not refill the cache.
let cached: BridgeConnection | null = null;
let pending: Promise<BridgeConnection> | null = null;
let generation = 0;
// The base last resolved, kept across invalidation, for the texts that name the Bridge's address.
let known: string | null = null;
const knownListeners = new Set<() => void>();

function isConnection(answer: unknown): answer is BridgeConnection {
  if (typeof answer !== "object" || answer === null) return false;
  const apiBase = (answer as { apiBase?: unknown }).apiBase;
  return typeof apiBase === "string" && apiBase !== "";
}

async function askHost(): Promise<BridgeConnection> {
  const answer = await shellInvoke("get_bridge_connection");
  return isConnection(answer) ? answer : { mode: CHILD_BRIDGE_MODE, apiBase: fallbackBridgeBase() };
}

function remember(connection: BridgeConnection): void {
  cached = connection;
  pending = null;
  if (known === connection.apiBase) return;
  known = connection.apiBase;
  for (const listener of [...knownListeners]) listener();
}

/** The Bridge connection: asked of the host once, shared by concurrent callers, then cached. */
export async function resolveBridgeConnection(): Promise<BridgeConnection> {
  if (cached !== null) return cached;
  if (pending === null) {
    const started = generation;
    const request = askHost().then((connection) => {
      if (started === generation) remember(connection);
      return connection;
    });
    pending = request;
  }
  return pending;
}

/** The Bridge's base URL. */
export async function resolveBridgeBase(): Promise<string> {
  return (await resolveBridgeConnection()).apiBase;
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

/** The base last resolved on this page, else the fallback base. */
export function knownBridgeBase(): string {
  return known ?? fallbackBridgeBase();
}

/** Calls `listener` whenever the known base changes; answers the unsubscribe function. */
export function subscribeKnownBridgeBase(listener: () => void): () => void {
  knownListeners.add(listener);
  return () => knownListeners.delete(listener);
}

/** The port of a base URL, its scheme's default when it names none. */
export function portOfBase(base: string): number {
  try {
    const url = new URL(base);
    if (url.port !== "") return Number(url.port);
    return url.protocol === "https:" ? 443 : 80;
  } catch {
    return BRIDGE_REPORTED_PORT;
  }
}
