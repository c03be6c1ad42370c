// Rules shared by the population client and the export worker: no browser globals here, so the
// worker can import it.
import type { EnvelopeReading } from "../bridge/client.ts";
import { MALFORMED_RESPONSE, type BridgeResult } from "../bridge/envelope.ts";
import { isJsonObject } from "../bridge/shape.ts";

export { isJsonObject };

/** The answer to a body that was no JSON object, e.g. "Bridge answered HTTP 502 without JSON". */
export function malformedAnswer(status: number, what: string): BridgeResult<never> {
  return {
    success: false,
    error: { code: MALFORMED_RESPONSE, message: `Bridge answered HTTP ${status} ${what}` },
  };
}

/**
 * How the population calls read an answer: any JSON object is handed on as the envelope, as
 * sent; callers read `success` and `data` of an object, so anything else is no envelope at all.
 */
export function populationReading<T>(
  unreachable: () => BridgeResult<never>,
  parse?: (text: string) => unknown,
): EnvelopeReading<T> {
  return {
    unreachable,
    notJson: (status) => malformedAnswer(status, "without JSON"),
    ...(parse !== undefined && { parse }),
    check: (body, status) =>
      isJsonObject(body)
        ? (body as unknown as BridgeResult<T>)
        : malformedAnswer(status, "without a JSON object"),
  };
}

/** The path of a job's files in one format. */
export const downloadPath = (jobId: string, format: string) =>
  `/api/corvane/generate/${jobId}/download?format=${encodeURIComponent(format)}`;
