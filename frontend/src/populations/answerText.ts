import { isMalformedAnswer, type BridgeResult } from "./api.ts";

/** The schema step's text for a Bridge that answered no JSON. */
export const BRIDGE_UNREACHABLE_TEXT = "Cannot reach Bridge API. Is it running on :5102?";

/**
 * The error line for an answer that brought no usable data: the view's unreachable text when the
 * answer was not JSON, else the Bridge's message, else the action's own fallback.
 */
export function failureText(
  result: BridgeResult<unknown>,
  fallback: string,
  unreachable: string = BRIDGE_UNREACHABLE_TEXT,
): string {
  if (isMalformedAnswer(result)) return unreachable;
  return result.error?.message || fallback;
}
