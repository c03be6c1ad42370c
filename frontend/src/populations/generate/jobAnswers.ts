// Reading the Bridge's answers about generation jobs.
import type { BridgeResult } from "../api.ts";
import type { JobStatus } from "../types.ts";

const TERMINAL: ReadonlySet<string> = new Set(["complete", "failed", "cancelled"]);

export function isTerminal(status: JobStatus): boolean {
  return TERMINAL.has(status);
}

/** The answer's data when it succeeded with some, else null. */
export function dataOf<T>(result: BridgeResult<T>): T | null {
  return result.success && result.data !== undefined && result.data !== null ? result.data : null;
}

/** A date-time text in the local time format; a text that is no date stays as given. */
export function formatLocalTime(text: string): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : date.toLocaleTimeString();
}
