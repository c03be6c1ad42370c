import { invalidateBridgeBase, resolveBridgeBase } from "../../bridge/base.ts";
import {
  createBridgeEnvelope,
  MALFORMED_REASONS,
  NETWORK_ERROR_MESSAGE,
  type BridgeResult,
} from "../../bridge/envelope.ts";
import type { StreamEvent } from "../types.ts";
import { readNdjson } from "./ndjson.ts";
import { createPacer } from "./pace.ts";
import { readStreamEvent } from "./streamEvent.ts";

// Requests to the Bridge's assistant endpoints: envelope answers that never throw, and NDJSON
// event streams that throw on a connection failure, a read failure or a line that is not JSON,
// each with a text that says so (the consumers show it).

const envelope = createBridgeEnvelope({ apiLabel: "Corvane API" });

/** A stream line that is not JSON, or not a JSON object. */
export const STREAM_LINE_TEXT =
  envelope.malformedErr("a stream line is not a JSON object").error?.message ?? "";
/** An answer whose reading failed before its end. */
export const STREAM_CUT_TEXT = "The Bridge's answer broke off before it was complete.";

async function send(method: "GET" | "POST", path: string, body?: unknown): Promise<Response> {
  const base = await resolveBridgeBase();
  const init: RequestInit = { method };
  if (method === "POST") {
    init.headers = { "Content-Type": "application/json" };
    init.body = JSON.stringify(body);
  }
  try {
    return await fetch(base + path, init);
  } catch (failure) {
    invalidateBridgeBase();
    throw failure;
  }
}

// The HTTP status is not read: a failure status with an envelope answers that envelope.
async function request<T>(
  method: "GET" | "POST",
  path: string,
  body?: unknown,
): Promise<BridgeResult<T>> {
  let response: Response;
  try {
    response = await send(method, path, body);
  } catch {
    return envelope.networkErr();
  }
  let parsed: unknown;
  try {
    parsed = await response.json();
  } catch {
    return envelope.malformedErr(MALFORMED_REASONS.bodyNotJson);
  }
  return envelope.toApiResponse<T>(parsed);
}

async function* events(
  method: "GET" | "POST",
  path: string,
  body?: unknown,
): AsyncGenerator<StreamEvent, void, undefined> {
  let response: Response;
  try {
    response = await send(method, path, body);
  } catch (failure) {
    throw new Error(NETWORK_ERROR_MESSAGE, { cause: failure });
  }
  const pace = createPacer();
  const lines = readNdjson(response);
  try {
    for (;;) {
      let event: StreamEvent;
      try {
        const next = await lines.next();
        if (next.done === true) return;
        event = readStreamEvent(next.value);
      } catch (failure) {
        const text = failure instanceof SyntaxError ? STREAM_LINE_TEXT : STREAM_CUT_TEXT;
        throw new Error(text, { cause: failure });
      }
      yield event;
      await pace();
    }
  } finally {
    // Also when the consumer stops early: the rest of the answer is not read.
    await lines.return();
  }
}

export const get = <T = unknown>(path: string): Promise<BridgeResult<T>> => request<T>("GET", path);

export const post = <T = unknown>(path: string, body: unknown): Promise<BridgeResult<T>> =>
  request<T>("POST", path, body);

export const getStream = (path: string): AsyncIterable<StreamEvent> => events("GET", path);

export const postStream = (path: string, body: unknown): AsyncIterable<StreamEvent> =>
  events("POST", path, body);
