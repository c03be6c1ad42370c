// Learning calls shared by the wizard's Learn step and the /learn page. Neither throws.
import { failureText } from "../answerText.ts";
import { getProfiles, startLearning, type BridgeResult } from "../api.ts";
import type { LearnedProfile } from "../../shared/population/types.ts";

export interface LearnTexts {
  /** Shown for an unsuccessful answer without a message. */
  fallback: string;
  /** Shown when the call failed (no JSON answer). */
  unreachable: string;
}

export type LearnOutcome =
  { kind: "learned" } | { kind: "nothing" } | { kind: "error"; message: string };

function hasData(result: BridgeResult<unknown>): boolean {
  return result.data !== undefined && result.data !== null;
}

/** Asks the Bridge to learn from `sampleSize` sample rows. */
export async function requestLearning(
  sampleSize: number,
  texts: LearnTexts,
): Promise<LearnOutcome> {
  const result = await startLearning({ sampleSize });
  if (!result.success) {
    return { kind: "error", message: failureText(result, texts.fallback, texts.unreachable) };
  }
  return { kind: hasData(result) ? "learned" : "nothing" };
}

/** The Bridge's learned profiles, or null when they could not be had. */
export async function fetchProfiles(): Promise<LearnedProfile[] | null> {
  const result = await getProfiles();
  return result.success && Array.isArray(result.data) ? result.data : null;
}
