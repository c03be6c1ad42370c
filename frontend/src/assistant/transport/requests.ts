import { invalidateBridgeBase, resolveBridgeBase } from "../../bridge/base.ts";
import {
  createBridgeEnvelope,
  MALFORMED_REASONS,
  type BridgeResult,
} from "../../bridge/envelope.ts";
import type { StreamEvent } from "../types.ts";
import { readNdjson } from "./ndjson.ts";
import { createPacer } from "./pace.ts";
import { readStreamEvent } from "./streamEvent.ts";

// Requests to the Bridge's assistant endpoints: envelope answers that never throw, and NDJSON
// event streams that throw on a connection failure, a read failure or a line that is not JSON.

const envelope = createBridgeEnvelope({ apiLabel: "Corvane API" });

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
  const response = await send(method, path, body);
  const pace = createPacer();
  for await (const value of readNdjson(response)) {
    yield readStreamEvent(value);
    await pace();
  }
}

export const get = <T = unknown>(path: string): Promise<BridgeResult<T>> => request<T>("GET", path);

export const post = <T = unknown>(path: string, body: unknown): Promise<BridgeResult<T>> =>
  request<T>("POST", path, body);

export const getStream = (path: string): AsyncIterable<StreamEvent> => events("GET", path);

export const postStream = (path: string, body: unknown): AsyncIterable<StreamEvent> =>
  events("POST", path, body);
