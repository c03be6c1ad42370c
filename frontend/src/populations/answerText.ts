import { knownBridgePort } from "../bridge/useBridgePort.ts";
import { isMalformedAnswer, type BridgeResult } from "./api.ts";

/** The schema step's text for a Bridge that answered no JSON, naming the port resolved. */
export function bridgeUnreachableText(port: number = knownBridgePort()): string {
  return `Cannot reach Bridge API. Is it running on :${port}?`;
}

/**
 * The error line for an answer that brought no usable data: the view's unreachable text when the
 * answer was not JSON, else the Bridge's message, else the action's own fallback.
 */
export function failureText(
  result: BridgeResult<unknown>,
  fallback: string,
  unreachable: string = bridgeUnreachableText(),
): string {
  if (isMalformedAnswer(result)) return unreachable;
  return result.error?.message || fallback;
}
