import { readPageEnv } from "../host/config.ts";

/** The name every Bridge text uses. */
export const BRIDGE_NOUN = "Bridge";

export const DEFAULT_BRIDGE_BASE = "http://localhost:5102";
export const BRIDGE_REPORTED_PORT = 5102;
export const HEALTH_PATH = "/api/health";
export const STATUS_POLL_MS = 5000;
export const PROBE_TIMEOUT_MS = 3000;

/** `NEXT_PUBLIC_BRIDGE_URL` of the page environment when set and not empty, else the default. */
export function fallbackBridgeBase(): string {
  const base = readPageEnv("NEXT_PUBLIC_BRIDGE_URL");
  return base !== undefined && base !== "" ? base : DEFAULT_BRIDGE_BASE;
}
