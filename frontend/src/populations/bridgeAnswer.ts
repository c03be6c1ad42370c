// Rules shared by the population client and the export worker: no browser globals here, so the
// worker can import it.
import type { EnvelopeReading } from "../bridge/client.ts";
import {
  createBridgeEnvelope,
  MALFORMED_REASONS,
  MALFORMED_RESPONSE,
  UNKNOWN_ERROR,
  type BridgeResult,
} from "../bridge/envelope.ts";
import { isJsonObject } from "../bridge/shape.ts";
import { z } from "../kit/zod.ts";

export { isJsonObject };

/** The answer to a body that was no JSON object, e.g. "Bridge answered HTTP 502 without JSON". */
export function malformedAnswer(status: number, what: string): BridgeResult<never> {
  return {
    success: false,
    error: { code: MALFORMED_RESPONSE, message: `Bridge answered HTTP ${status} ${what}` },
  };
}

const envelope = createBridgeEnvelope();
/** The start of every message of `shapeMismatch`. */
const MISMATCH_START = (envelope.malformedErr("").error?.message ?? "").slice(0, -1);

/**
 * The answer to a JSON object that is not the envelope, or whose data is not the call's record:
 * "The Bridge returned an unexpected response (payload does not match the expected shape:
 * data.status is missing)".
 */
function shapeMismatch(reason: string, field: string): BridgeResult<never> {
  return envelope.malformedErr(`${reason}: ${field}`);
}

/** Whether the answer was JSON of the wrong shape (rather than no JSON object at all). */
export function isShapeMismatch(result: BridgeResult<unknown>): boolean {
  return (
    result.error?.code === MALFORMED_RESPONSE && result.error.message.startsWith(MISMATCH_START)
  );
}

// `error` null, and its `code` null, count as absent.
const populationEnvelope = z.object({
  success: z.boolean(),
  data: z.optional(z.unknown()),
  error: z.nullish(z.object({ message: z.string(), code: z.nullish(z.string()) })),
});

const EXPECTED_WORDS: Partial<Record<string, string>> = {
  string: "text",
  number: "a number",
  boolean: "true or false",
  array: "a list",
  object: "an object",
  record: "an object",
  tuple: "a [label, count] pair",
};

function valueAt(value: unknown, path: readonly PropertyKey[]): unknown {
  let at = value;
  for (const key of path) {
    if (typeof at !== "object" || at === null) return undefined;
    at = (at as Record<PropertyKey, unknown>)[key];
  }
  return at;
}

function pathText(path: readonly PropertyKey[]): string {
  return path
    .map((key, i) => (typeof key === "number" ? `[${key}]` : `${i === 0 ? "" : "."}${String(key)}`))
    .join("");
}

/** The first fault of `issues`, named by its place in `body`, e.g. "data.tables[0].name is missing". */
function faultText(body: unknown, issues: readonly z.core.$ZodIssue[], under: PropertyKey[]) {
  const issue = issues[0];
  if (issue === undefined) return "unreadable";
  const path = [...under, ...issue.path];
  const where = pathText(path);
  const found = valueAt(body, path);
  if (found === undefined) return `${where} is missing`;
  if (found === null) return `${where} is null`;
  if (issue.code === "invalid_type") {
    return `${where} is not ${EXPECTED_WORDS[issue.expected] ?? issue.expected}`;
  }
  if (issue.code === "invalid_value") {
    return `${where} is not one of ${issue.values.map((value) => JSON.stringify(value)).join(", ")}`;
  }
  return `${where} is not as expected`;
}

/** The envelope of a JSON object as the call's record reads it. */
function checkedEnvelope<T>(body: object, payload: z.ZodMiniType): BridgeResult<T> {
  const sent = populationEnvelope.safeParse(body);
  if (!sent.success) {
    return shapeMismatch(MALFORMED_REASONS.notEnvelope, faultText(body, sent.error.issues, []));
  }
  const { success, data, error } = sent.data;
  const result: BridgeResult<T> = { success };
  // Only a success's data is read, and only when it is the call's record.
  if (success && data !== undefined && data !== null) {
    const read = payload.safeParse(data);
    if (!read.success) {
      return shapeMismatch(
        MALFORMED_REASONS.payloadMismatch,
        faultText(body, read.error.issues, ["data"]),
      );
    }
    result.data = read.data as T;
  }
  if (error !== undefined && error !== null) {
    result.error = { code: error.code ?? UNKNOWN_ERROR, message: error.message };
  }
  return result;
}

/**
 * How the population calls read an answer. With `payload`, the envelope and a success's data
 * are checked: an answer that is not the call's record is a MALFORMED_RESPONSE naming the first
 * field at fault, and the data reaches the caller as the record reads it. Without, any JSON
 * object is handed on as sent (the export's files, which their reader takes apart).
 */
export function populationReading<T>(
  unreachable: () => BridgeResult<never>,
  parse?: (text: string) => unknown,
  payload?: z.ZodMiniType,
): EnvelopeReading<T> {
  return {
    unreachable,
    notJson: (status) => malformedAnswer(status, "without JSON"),
    ...(parse !== undefined && { parse }),
    check: (body, status) => {
      if (!isJsonObject(body)) return malformedAnswer(status, "without a JSON object");
      if (payload === undefined) return body as unknown as BridgeResult<T>;
      return checkedEnvelope<T>(body, payload);
    },
  };
}

/** The path of a job's files in one format. */
export const downloadPath = (jobId: string, format: string) =>
  `/api/corvane/generate/${jobId}/download?format=${encodeURIComponent(format)}`;
