// Learning calls shared by the wizard's Learn step and the /learn page. Neither throws.
import { getProfiles, isMalformedAnswer, startLearning, type BridgeResult } from "../api.ts";
import type { LearnedProfile } from "../types.ts";

export interface LearnTexts {
  /** Shown for an unsuccessful answer without a message. */
  fallback: string;
  /** Shown when the call failed (no JSON answer). */
  unreachable: string;
}

export type LearnOutcome =
  | { kind: "learned" }
  | { kind: "nothing" }
  | { kind: "error"; message: string };

function hasData(result: BridgeResult<unknown>): boolean {
  return result.data !== undefined && result.data !== null;
}

/** Asks the Bridge to learn from `sampleSize` sample rows. */
export async function requestLearning(
  sampleSize: number,
  texts: LearnTexts,
): Promise<LearnOutcome> {
  let result: BridgeResult<unknown>;
  try {
    result = await startLearning({ sampleSize });
  } catch {
    return { kind: "error", message: texts.unreachable };
  }
  if (isMalformedAnswer(result)) return { kind: "error", message: texts.unreachable };
  if (!result.success) return { kind: "error", message: result.error?.message || texts.fallback };
  return { kind: hasData(result) ? "learned" : "nothing" };
}

/** The Bridge's learned profiles, or null when they could not be had. */
export async function fetchProfiles(): Promise<LearnedProfile[] | null> {
  try {
    const result = await getProfiles();
    return result.success && Array.isArray(result.data) ? result.data : null;
  } catch {
    return null;
  }
}
