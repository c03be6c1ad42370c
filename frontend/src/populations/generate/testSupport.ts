// Fixtures of the generation tests.
import { act } from "@testing-library/react";
import { vi } from "vitest";
import type { BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { forgetFailedJob } from "./failedJob.ts";

export const ok = <T>(data: T): BridgeResult<T> => ({ success: true, data });

export const refused = (message?: string): BridgeResult<never> => ({
  success: false,
  ...(message === undefined ? {} : { error: { code: "BAD_REQUEST", message } }),
});

export const unreachable: BridgeResult<never> = {
  success: false,
  error: { code: "NETWORK_ERROR", message: "Cannot reach Corvane API" },
};

export const malformed: BridgeResult<never> = {
  success: false,
  error: { code: "MALFORMED_RESPONSE", message: "Bridge answered HTTP 502 without JSON" },
};

/**
 * The failed answers a start can get, each with the line it shows: the refusal's own message,
 * `fallback` where the answer brought neither message nor data, the unreachable envelope's
 * message, and `notJson` for an answer that was not JSON.
 */
export function failedStarts(
  fallback: string,
  notJson: string,
): [string, BridgeResult<never>, string][] {
  return [
    ["a refusal with its message", refused("Count too large"), "Count too large"],
    ["a refusal without message", refused(), fallback],
    ["an answer without data", ok(undefined as never), fallback],
    ["an unreachable Bridge (its envelope's message)", unreachable, "Cannot reach Corvane API"],
    ["an answer that is not JSON", malformed, notJson],
  ];
}

export function job(status: string, extra: Partial<JobProgress> = {}): JobProgress {
  return {
    status,
    progressPercent: 0,
    generatedCount: 0,
    totalCount: 0,
    validationErrorCount: 0,
    ...extra,
  };
}

export function resetStore(state: Partial<ReturnType<typeof useCorvaneStore.getState>> = {}) {
  forgetFailedJob();
  useCorvaneStore.setState({
    activeJobId: null,
    activeJobRequest: null,
    jobProgress: null,
    activeSchemaName: null,
    profiles: [],
    selectedProfile: null,
    generationConfig: { count: 100, format: "sql" },
    ...state,
  });
}

/** Moves the fake clock on, running the timers and the answers they cause. */
export const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

// jsdom lacks what the kit's list box uses to position and scroll itself.
export function allowListBoxes() {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
}

export { deferred, settle } from "../../test/async.ts";
