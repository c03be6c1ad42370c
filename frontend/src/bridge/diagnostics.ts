import { DEV_START_COMMAND } from "../host/config.ts";
import { hasShellGlobal, shellInvoke } from "../host/invoke.ts";
import { BRIDGE_NOUN } from "./constants.ts";
import { bridgeStartFailure } from "./startFailure.ts";

/** The code of a record whose Bridge the host could not start; `startFailure` says why. */
export const BRIDGE_START_FAILED = "BRIDGE_START_FAILED";

export interface BridgeDiagnosticsInput {
  code?: string;
  expectedBase?: string;
  port?: number;
  now?: Date;
  app?: string;
  appVersion?: string;
  connectivity?: string;
  recentFailures?: unknown[];
  /** The host's message for its failed start; the one it last reported when unset. */
  startFailure?: string;
}

/** Keys in this order; undefined ones are left out of the JSON. */
export interface BridgeDiagnostics {
  timestamp: string;
  app: string | undefined;
  appVersion: string | undefined;
  connectivity: string | undefined;
  code: string;
  startFailure: string | undefined;
  expectedBase: string;
  inShell: boolean;
  userAgent: string | undefined;
  recentFailures: unknown[] | undefined;
  suggestedFix: string;
}

function suggestedFix(code: string, inShell: boolean): string {
  if (code === BRIDGE_START_FAILED) {
    return `The ${BRIDGE_NOUN} did not start — fix what startFailure names, then Retry.`;
  }
  if (code === "BRIDGE_UNHEALTHY") {
    return `The ${BRIDGE_NOUN} is responding but not healthy — check its logs, then Retry.`;
  }
  if (code === "MALFORMED_RESPONSE") {
    return `The ${BRIDGE_NOUN} returned an unexpected response — check its version, then Retry.`;
  }
  if (inShell) return `Restart the app, or open ${BRIDGE_NOUN} settings, then Retry.`;
  return `Start the ${BRIDGE_NOUN} with \`${DEV_START_COMMAND}\`, then Retry.`;
}

function userAgentText(): string | undefined {
  return typeof navigator !== "undefined" && typeof navigator.userAgent === "string"
    ? navigator.userAgent
    : undefined;
}

export function collectBridgeDiagnostics(input: BridgeDiagnosticsInput = {}): BridgeDiagnostics {
  const startFailure = input.startFailure ?? bridgeStartFailure() ?? undefined;
  const code = input.code ?? (startFailure !== undefined ? BRIDGE_START_FAILED : "UNKNOWN");
  const inShell = hasShellGlobal();
  let expectedBase = "unknown";
  if (input.expectedBase !== undefined) expectedBase = input.expectedBase;
  else if (input.port !== undefined) expectedBase = `http://localhost:${input.port}`;
  return {
    timestamp: (input.now ?? new Date()).toISOString(),
    app: input.app,
    appVersion: input.appVersion,
    connectivity: input.connectivity,
    code,
    startFailure,
    expectedBase,
    inShell,
    userAgent: userAgentText(),
    recentFailures: input.recentFailures,
    suggestedFix: suggestedFix(code, inShell),
  };
}

/**
 * Copies the record to the clipboard and appends it to the host's diagnostics log; answers
 * whether the clipboard took it.
 */
export async function captureBridgeDiagnostics(record: BridgeDiagnostics): Promise<boolean> {
  const text = JSON.stringify(record, null, 2);
  let copied = false;
  try {
    const clipboard = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
    if (typeof clipboard?.writeText === "function") {
      await clipboard.writeText(text);
      copied = true;
    }
  } catch {
    // Copying is best effort: the answer says it failed.
  }
  await shellInvoke("append_diagnostics_log", { text });
  return copied;
}
