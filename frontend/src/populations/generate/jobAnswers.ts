// Reading the Bridge's answers about generation jobs.
import type { BridgeResult } from "../api.ts";

/** The answer's data when it succeeded with some, else null. */
export function dataOf<T>(result: BridgeResult<T>): T | null {
  return result.success && result.data !== undefined && result.data !== null ? result.data : null;
}
