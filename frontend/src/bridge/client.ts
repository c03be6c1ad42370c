import { createBridgeEnvelope, MALFORMED_REASONS, type BridgeResult } from "./envelope.ts";
import { BRIDGE_ANSWER_BYTES } from "./limits.ts";

// The one client of the Bridge. Every request resolves the base, runs under its time limit
// (resolving the base and reading the answer included), and reports a refused connection, on
// which the page's client drops the cached base for every caller (pageClient.ts). What it reads
// of a body is bounded in bytes too. No browser globals here beyond fetch, so the export worker
// can use it too.

export type BridgeMethod = "GET" | "POST" | "PUT" | "DELETE";

export interface BridgeRequest {
  method?: BridgeMethod;
  /** Appended to the base, query included. */
  path: string;
  /** Sent as JSON text with the header Content-Type "application/json". */
  body?: unknown;
  /** The time limit in milliseconds; none when unset. */
  limitMs?: number;
  /** Aborts the request, e.g. when a stream goes silent or a newer probe starts. */
  signal?: AbortSignal;
  /** Told the base once it is resolved. */
  onBase?: (base: string) => void;
  /** The most bytes of the body read; a larger answer is a "too-large" miss. None when unset. */
  maxBytes?: number;
}

/** Why a request got no answer. */
export type BridgeMiss = "unreachable" | "timeout" | "aborted" | "too-large";

/** The failure of `open`: no answer came. */
export class BridgeUnreachable extends Error {
  readonly miss: BridgeMiss;

  constructor(miss: BridgeMiss, options?: ErrorOptions) {
    super(`Bridge request ${miss}`, options);
    this.name = "BridgeUnreachable";
    this.miss = miss;
  }
}

/** A whole answer, or why there was none. */
export type BridgeReply =
  { reached: true; status: number; text: string } | { reached: false; miss: BridgeMiss };

/** How a caller turns a reply into its envelope; the texts are the caller's own. */
export interface EnvelopeReading<T> {
  /** The answer when the Bridge could not be reached or the limit passed. */
  unreachable: () => BridgeResult<never>;
  /** The answer when the body is not JSON. */
  notJson: (status: number) => BridgeResult<never>;
  /** Reads the body's text; throws when it is not JSON. `JSON.parse` when unset. */
  parse?: (text: string) => unknown;
  /** The envelope of a parsed body. */
  check: (body: unknown, status: number) => BridgeResult<T>;
}

export interface BridgeClient {
  /** The response once its headers arrived; throws `BridgeUnreachable`. For streams. */
  open: (request: BridgeRequest) => Promise<Response>;
  /**
   * The status once the headers arrived, never from a cache; the body is never read. Throws
   * `BridgeUnreachable`.
   */
  status: (request: BridgeRequest) => Promise<number>;
  /** The whole answer, up to the request's `maxBytes`; never throws. */
  exchange: (request: BridgeRequest) => Promise<BridgeReply>;
  /**
   * The answer read as the caller's envelope, at most `BRIDGE_ANSWER_BYTES` of it unless the
   * request says otherwise; never throws.
   */
  call: <T>(request: BridgeRequest, reading: EnvelopeReading<T>) => Promise<BridgeResult<T>>;
}

export interface BridgeClientOptions {
  resolveBase: () => Promise<string>;
  /** Told when a connection was refused (the fetch itself rejected). */
  onRefused?: () => void;
  fetchImpl?: typeof fetch;
}

/** The envelope of a reply as `reading` gives it. */
export function readReply<T>(reply: BridgeReply, reading: EnvelopeReading<T>): BridgeResult<T> {
  if (!reply.reached) return reading.unreachable();
  let body: unknown;
  try {
    body = (reading.parse ?? JSON.parse)(reply.text);
  } catch {
    return reading.notJson(reply.status);
  }
  return reading.check(body, reply.status);
}

/** The failure of a call whose answer passed its `maxBytes`. */
export function answerTooLarge(maxBytes: number): BridgeResult<never> {
  return createBridgeEnvelope().malformedErr(MALFORMED_REASONS.tooLarge(maxBytes));
}

class AnswerTooLarge extends Error {}

/** Lets go of a body that is not read, so that its transfer ends. */
function dropBody(response: Response): void {
  void response.body?.cancel().catch(() => undefined);
}

/** The body's text, decoded as `Response.text` does; past `maxBytes` throws `AnswerTooLarge`. */
async function boundedText(response: Response, maxBytes: number | undefined): Promise<string> {
  const body = response.body;
  if (maxBytes === undefined || body === null) return response.text();
  if (Number(response.headers.get("Content-Length") ?? 0) > maxBytes) {
    dropBody(response);
    throw new AnswerTooLarge();
  }
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let text = "";
  let read = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    read += value.byteLength;
    if (read > maxBytes) {
      void reader.cancel().catch(() => undefined);
      throw new AnswerTooLarge();
    }
    text += decoder.decode(value, { stream: true });
  }
}

/** Rejects with `signal`'s abort unless `promise` settles first. */
function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const abort = () => reject(new DOMException("aborted", "AbortError"));
    if (signal.aborted) abort();
    signal.addEventListener("abort", abort, { once: true });
    promise.then(resolve, reject).finally(() => signal.removeEventListener("abort", abort));
  });
}

function requestInit(
  request: BridgeRequest,
  signal: AbortSignal,
  cache?: RequestCache,
): RequestInit {
  const init: RequestInit = { method: request.method ?? "GET", signal };
  if (cache !== undefined) init.cache = cache;
  if (request.body !== undefined) {
    init.headers = { "Content-Type": "application/json" };
    init.body = JSON.stringify(request.body);
  }
  return init;
}

export function createBridgeClient(options: BridgeClientOptions): BridgeClient {
  const { resolveBase, onRefused = () => {} } = options;
  const fetchImpl: typeof fetch = options.fetchImpl ?? ((input, init) => fetch(input, init));

  /**
   * Runs the request and `read` of its response under the limit and the caller's signal. Once
   * `read` has answered, the transfer ends, unless the body is handed over to be read later.
   */
  async function run<T>(
    request: BridgeRequest,
    read: (response: Response) => Promise<T>,
    how: { cache?: RequestCache; handsOverBody?: boolean } = {},
  ) {
    const controller = new AbortController();
    const caller = request.signal;
    // The caller's abort keeps reaching the request after `run` answers: a stream's body too.
    if (caller?.aborted === true) controller.abort();
    caller?.addEventListener("abort", () => controller.abort(), { once: true });
    let timedOut = false;
    const timer =
      request.limitMs === undefined
        ? undefined
        : setTimeout(() => {
            timedOut = true;
            controller.abort();
          }, request.limitMs);
    const missed = (cause: unknown, refused: boolean): BridgeUnreachable => {
      if (cause instanceof AnswerTooLarge) return new BridgeUnreachable("too-large", { cause });
      if (timedOut) return new BridgeUnreachable("timeout", { cause });
      if (caller?.aborted === true) return new BridgeUnreachable("aborted", { cause });
      if (refused) onRefused();
      return new BridgeUnreachable("unreachable", { cause });
    };
    try {
      let base: string;
      try {
        base = await untilAborted(resolveBase(), controller.signal);
      } catch (failure) {
        throw missed(failure, false);
      }
      request.onBase?.(base);
      let response: Response;
      try {
        const init = requestInit(request, controller.signal, how.cache);
        response = await untilAborted(fetchImpl(base + request.path, init), controller.signal);
      } catch (failure) {
        throw missed(failure, true);
      }
      try {
        return await untilAborted(read(response), controller.signal);
      } catch (failure) {
        throw missed(failure, false);
      } finally {
        // What was not read of the body is let go.
        if (how.handsOverBody !== true) controller.abort();
      }
    } finally {
      clearTimeout(timer);
    }
  }

  const open = (request: BridgeRequest) =>
    run(request, (response) => Promise.resolve(response), { handsOverBody: true });

  // Asked of the Bridge itself every time: a cached answer would show a Bridge that answers
  // nothing as one that answers.
  const status = (request: BridgeRequest) =>
    run(
      request,
      (response) => {
        dropBody(response);
        return Promise.resolve(response.status);
      },
      { cache: "no-store" },
    );

  async function exchange(request: BridgeRequest): Promise<BridgeReply> {
    try {
      return await run(request, async (response) => ({
        reached: true as const,
        status: response.status,
        text: await boundedText(response, request.maxBytes),
      }));
    } catch (failure) {
      const miss = failure instanceof BridgeUnreachable ? failure.miss : "unreachable";
      return { reached: false, miss };
    }
  }

  async function call<T>(request: BridgeRequest, reading: EnvelopeReading<T>) {
    const maxBytes = request.maxBytes ?? BRIDGE_ANSWER_BYTES;
    const reply = await exchange({ ...request, maxBytes });
    if (!reply.reached && reply.miss === "too-large") return answerTooLarge(maxBytes);
    return readReply(reply, reading);
  }

  return { open, status, exchange, call };
}
