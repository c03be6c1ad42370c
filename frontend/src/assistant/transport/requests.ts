import {
  createBridgeEnvelope,
  envelopeReading,
  MALFORMED_REASONS,
  NETWORK_ERROR_MESSAGE,
  type BridgeResult,
} from "../../bridge/envelope.ts";
import { BRIDGE_LIMITS } from "../../bridge/limits.ts";
import { bridgeClient } from "../../bridge/pageClient.ts";
import type { StreamEvent } from "../types.ts";
import { StreamIdleError } from "./idleLimit.ts";
import { openHostStream } from "./hostStream.ts";
import { ndjsonValues, responseText } from "./ndjson.ts";
import { createPacer } from "./pace.ts";
import { readStreamEvent } from "./streamEvent.ts";

// Requests to the Bridge's assistant endpoints: envelope answers that never throw, and NDJSON
// event streams that throw on a connection failure, a read failure, a line that is not JSON or
// a silence longer than their idle limit, each with a text that says so (the consumers show it).

const envelope = createBridgeEnvelope({ apiLabel: "Corvane API" });
const notJson = () => MALFORMED_REASONS.bodyNotJson;

/** A stream line that is not JSON, or not a JSON object. */
export const STREAM_LINE_TEXT =
  envelope.malformedErr("a stream line is not a JSON object").error?.message ?? "";
/** An answer whose reading failed before its end. */
export const STREAM_CUT_TEXT = "The Bridge's answer broke off before it was complete.";

// The HTTP status is not read: a failure status with an envelope answers that envelope.
function request<T>(
  method: "GET" | "POST",
  path: string,
  body?: unknown,
): Promise<BridgeResult<T>> {
  return bridgeClient.call<T>(
    { method, path, body, limitMs: BRIDGE_LIMITS.assistant },
    envelopeReading<T>(envelope, notJson),
  );
}

function readFailure(failure: unknown): Error {
  const text = failure instanceof SyntaxError ? STREAM_LINE_TEXT : STREAM_CUT_TEXT;
  return new Error(text, { cause: failure });
}

/**
 * Aborts the request once `limitMs` pass without an event; the time runs only while the stream
 * waits for the Bridge, not while the consumer holds an event. Without a limit it never fires.
 */
function idleWatch(limitMs: number | undefined) {
  const abort = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  return {
    signal: abort.signal,
    get fired() {
      return abort.signal.aborted;
    },
    start() {
      clearTimeout(timer);
      if (limitMs !== undefined) timer = setTimeout(() => abort.abort(), limitMs);
    },
    stop: () => clearTimeout(timer),
    failure: (cause: unknown) => new StreamIdleError(limitMs ?? 0, { cause }),
  };
}

/** The answer's text as it arrives: through the host where there is one, else fetched here. */
async function openText(
  method: "GET" | "POST",
  path: string,
  body: unknown,
  signal: AbortSignal,
): Promise<AsyncIterable<string>> {
  const hosted = await openHostStream(method, path, body, signal);
  if (hosted?.outcome === "open") return hosted.pieces;
  if (hosted?.outcome === "unreachable") throw new Error(NETWORK_ERROR_MESSAGE);
  if (hosted?.outcome === "closed") throw new DOMException("aborted", "AbortError");
  let response: Response;
  try {
    response = await bridgeClient.open({ method, path, body, signal });
  } catch (failure) {
    throw new Error(NETWORK_ERROR_MESSAGE, { cause: failure });
  }
  return responseText(response, signal);
}

async function* events(
  method: "GET" | "POST",
  path: string,
  body?: unknown,
  idleLimitMs?: number,
): AsyncGenerator<StreamEvent, void, undefined> {
  const idle = idleWatch(idleLimitMs);
  let text: AsyncIterable<string>;
  idle.start();
  try {
    text = await openText(method, path, body, idle.signal);
  } catch (failure) {
    if (idle.fired) throw idle.failure(failure);
    throw failure;
  } finally {
    idle.stop();
  }
  const pace = createPacer();
  const lines = ndjsonValues(text);
  try {
    for (;;) {
      idle.start();
      let next: IteratorResult<unknown, void>;
      try {
        next = await lines.next();
      } catch (failure) {
        throw idle.fired ? idle.failure(failure) : readFailure(failure);
      } finally {
        idle.stop();
      }
      // A cancelled body reads as ended (or cut inside a line): the silence is the cause.
      if (idle.fired) throw idle.failure(undefined);
      if (next.done === true) return;
      let event: StreamEvent;
      try {
        event = readStreamEvent(next.value);
      } catch (failure) {
        throw readFailure(failure);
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

/** Events of a GET stream; with `idleLimitMs`, a silence that long ends it with a failure. */
export const getStream = (path: string, idleLimitMs?: number): AsyncIterable<StreamEvent> =>
  events("GET", path, undefined, idleLimitMs);

/** Events of a POST stream; with `idleLimitMs`, a silence that long ends it with a failure. */
export const postStream = (
  path: string,
  body: unknown,
  idleLimitMs?: number,
): AsyncIterable<StreamEvent> => events("POST", path, body, idleLimitMs);
