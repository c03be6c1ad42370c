// Rules shared by the population client and the export worker: no browser globals here, so the
// worker can import it.
import { MALFORMED_RESPONSE, type BridgeResult } from "../bridge/envelope.ts";

/** Whether a parsed body is a JSON object (not null, a list or a scalar). */
export const isJsonObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The answer to a body that was no JSON object, e.g. "Bridge answered HTTP 502 without JSON". */
export function malformedAnswer(status: number, what: string): BridgeResult<never> {
  return {
    success: false,
    error: { code: MALFORMED_RESPONSE, message: `Bridge answered HTTP ${status} ${what}` },
  };
}

/** The path of a job's files in one format. */
export const downloadPath = (jobId: string, format: string) =>
  `/api/corvane/generate/${jobId}/download?format=${encodeURIComponent(format)}`;
