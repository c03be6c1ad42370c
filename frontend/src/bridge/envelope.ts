import { z } from "../kit/zod.ts";
import type { EnvelopeReading } from "./client.ts";
import { BRIDGE_NOUN } from "./constants.ts";

export { BRIDGE_NOUN };

export interface BridgeError {
  code: string;
  message: string;
}

/** A Bridge answer after checking: the Bridge's envelope, or a failure made here. */
export interface BridgeResult<T = unknown> {
  success: boolean;
  data?: T;
  error?: BridgeError;
}

/** A payload check of the schema validator; only its verdict is read. */
export interface PayloadSchema {
  safeParse: (value: unknown) => { success: boolean };
}

export interface BridgeEnvelopeOptions {
  /** The caller's label; it changes no message. */
  apiLabel?: string;
}

export interface BridgeEnvelope {
  networkErr: () => BridgeResult<never>;
  malformedErr: (reason: string) => BridgeResult<never>;
  toApiResponse: <T = unknown>(body: unknown, schema?: PayloadSchema) => BridgeResult<T>;
}

export const NETWORK_ERROR = "NETWORK_ERROR";
export const MALFORMED_RESPONSE = "MALFORMED_RESPONSE";
export const UNKNOWN_ERROR = "UNKNOWN_ERROR";

export const NETWORK_ERROR_MESSAGE = `Can't reach the ${BRIDGE_NOUN}`;

export const MALFORMED_REASONS = {
  notEnvelope: "body is not a { success, data, error } envelope",
  payloadMismatch: "payload does not match the expected shape",
  bodyNotJson: "body is not JSON",
  httpBodyNotJson: (status: number) => `HTTP ${status} body is not JSON`,
  tooLarge: (bytes: number) => `the answer is larger than ${bytes / 2 ** 20} MiB`,
} as const;

// `data` may hold anything, null included; further keys are ignored.
const envelopeSchema = z.object({
  success: z.boolean(),
  data: z.optional(z.unknown()),
  error: z.optional(z.object({ message: z.string(), code: z.optional(z.string()) })),
});

function schemaRejects(schema: PayloadSchema, data: unknown): boolean {
  try {
    return !schema.safeParse(data).success;
  } catch {
    return true;
  }
}

// Every message names the Bridge, whatever label the caller passes.
export function createBridgeEnvelope(_options: BridgeEnvelopeOptions = {}): BridgeEnvelope {
  const networkErr = (): BridgeResult<never> => ({
    success: false,
    error: { code: NETWORK_ERROR, message: NETWORK_ERROR_MESSAGE },
  });

  const malformedErr = (reason: string): BridgeResult<never> => ({
    success: false,
    error: {
      code: MALFORMED_RESPONSE,
      message: `The ${BRIDGE_NOUN} returned an unexpected response (${reason})`,
    },
  });

  const toApiResponse = <T = unknown>(input: unknown, schema?: PayloadSchema): BridgeResult<T> => {
    const checked = envelopeSchema.safeParse(input);
    if (!checked.success) return malformedErr(MALFORMED_REASONS.notEnvelope);
    const body = checked.data;
    const hasData = body.data !== undefined && body.data !== null;
    if (schema !== undefined && body.success && hasData && schemaRejects(schema, body.data)) {
      return malformedErr(MALFORMED_REASONS.payloadMismatch);
    }
    const result: BridgeResult<T> = { success: body.success };
    if (hasData) result.data = body.data as T;
    if (body.error !== undefined) {
      result.error = { code: body.error.code ?? UNKNOWN_ERROR, message: body.error.message };
    }
    return result;
  };

  return { networkErr, malformedErr, toApiResponse };
}

/**
 * How the assistant's and the settings' calls read an answer through the Bridge client:
 * `notJson` gives the reason for a body that is not JSON, `schema` checks a successful payload.
 */
export function envelopeReading<T>(
  envelope: BridgeEnvelope,
  notJson: (status: number) => string,
  schema?: PayloadSchema,
): EnvelopeReading<T> {
  return {
    unreachable: envelope.networkErr,
    notJson: (status) => envelope.malformedErr(notJson(status)),
    check: (body) => envelope.toApiResponse<T>(body, schema),
  };
}
