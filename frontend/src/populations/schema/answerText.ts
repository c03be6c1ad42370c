import { isMalformedAnswer, type BridgeResult } from "../api.ts";

export const BRIDGE_UNREACHABLE_TEXT = "Cannot reach Bridge API. Is it running on :5102?";

/**
 * The error line for an answer that brought no usable data: the fixed unreachable text when the
 * answer was not JSON, else the Bridge's message, else the action's own fallback.
 */
export function failureText(result: BridgeResult<unknown>, fallback: string): string {
  if (isMalformedAnswer(result)) return BRIDGE_UNREACHABLE_TEXT;
  return result.error?.message || fallback;
}
