import { afterEach, describe, expect, it, vi } from "vitest";
import { BridgeUnreachable, createBridgeClient, type BridgeMiss } from "./client.ts";
import { createBridgeEnvelope, envelopeReading, MALFORMED_REASONS } from "./envelope.ts";

const BASE = "http://127.0.0.1:5290";

/** A request that ends only when aborted, as fetch does. */
const untilAbort = (_url: string | URL | Request, init?: RequestInit) =>
  new Promise<Response>((_resolve, reject) =>
    init?.signal?.addEventListener("abort", () =>
      reject(new DOMException("The operation was aborted.", "AbortError")),
    ),
  );

/** A response whose body never ends. */
const endlessBody = () =>
  Promise.resolve(new Response(new ReadableStream({ start() {} }), { status: 200 }));

afterEach(() => vi.useRealTimers());

describe("the Bridge client's misses", () => {
  const cases: [string, Partial<Parameters<typeof createBridgeClient>[0]>, boolean, BridgeMiss][] =
    [
      [
        "a refused connection",
        { fetchImpl: () => Promise.reject(new TypeError("refused")) },
        true,
        "unreachable",
      ],
      [
        "a base that cannot be resolved",
        { resolveBase: () => Promise.reject(new Error("no host")) },
        false,
        "unreachable",
      ],
      ["a silent Bridge", { fetchImpl: untilAbort as typeof fetch }, false, "timeout"],
      ["a body that never ends", { fetchImpl: endlessBody }, false, "timeout"],
      [
        "a host that never gives the base",
        { resolveBase: () => new Promise(() => {}) },
        false,
        "timeout",
      ],
    ];

  it.each(cases)("%s: refusal reported %s, miss %s", async (_name, options, refused, miss) => {
    vi.useFakeTimers();
    const onRefused = vi.fn();
    const client = createBridgeClient({
      resolveBase: () => Promise.resolve(BASE),
      fetchImpl: untilAbort as typeof fetch,
      onRefused,
      ...options,
    });
    const reply = client.exchange({ path: "/api/x", limitMs: 1000 });
    await vi.advanceTimersByTimeAsync(1000);
    await expect(reply).resolves.toEqual({ reached: false, miss });
    expect(onRefused).toHaveBeenCalledTimes(refused ? 1 : 0);
  });

  it("reports an abort of the caller as its own miss, without a refusal", async () => {
    const onRefused = vi.fn();
    const client = createBridgeClient({
      resolveBase: () => Promise.resolve(BASE),
      fetchImpl: untilAbort as typeof fetch,
      onRefused,
    });
    const stop = new AbortController();
    const opened = client.open({ path: "/api/x", signal: stop.signal });
    stop.abort();
    const failure = await opened.catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(BridgeUnreachable);
    expect((failure as BridgeUnreachable).miss).toBe("aborted");
    expect(onRefused).not.toHaveBeenCalled();
  });

  it("keeps the caller's signal on an opened stream, and sends a body as JSON", async () => {
    const sent: RequestInit[] = [];
    const client = createBridgeClient({
      resolveBase: () => Promise.resolve(BASE),
      fetchImpl: (async (_url: string, init: RequestInit) => {
        sent.push(init);
        return new Response("{}");
      }) as unknown as typeof fetch,
    });
    const stop = new AbortController();
    await client.open({ method: "POST", path: "/api/s", body: { a: 1 }, signal: stop.signal });
    stop.abort();
    expect(sent[0].signal?.aborted).toBe(true);
    expect(sent[0]).toMatchObject({
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: '{"a":1}',
    });
  });
});

describe("reading an answer as an envelope", () => {
  const envelope = createBridgeEnvelope();
  const reading = envelopeReading<unknown>(envelope, MALFORMED_REASONS.httpBodyNotJson);

  it.each([
    ["an envelope", new Response('{"success":true,"data":1}'), { success: true, data: 1 }],
    [
      "a page that is not JSON",
      new Response("<html></html>", { status: 502 }),
      envelope.malformedErr("HTTP 502 body is not JSON"),
    ],
    [
      "JSON that is no envelope",
      new Response("[]"),
      envelope.malformedErr(MALFORMED_REASONS.notEnvelope),
    ],
  ])("%s", async (_name, response, expected) => {
    const client = createBridgeClient({
      resolveBase: () => Promise.resolve(BASE),
      fetchImpl: () => Promise.resolve(response),
    });
    await expect(client.call({ path: "/api/x" }, reading)).resolves.toEqual(expected);
  });
});

describe("how much of an answer is read", () => {
  const MIB = 2 ** 20;
  const reading = envelopeReading<unknown>(
    createBridgeEnvelope(),
    () => MALFORMED_REASONS.bodyNotJson,
  );

  /** An answer of 1 MiB pieces given as fast as they are read, without end; counts them. */
  function endlessAnswer(headers: Record<string, string> = {}) {
    const counted = { pieces: 0, cancelled: false };
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        counted.pieces += 1;
        controller.enqueue(new Uint8Array(MIB).fill(0x20));
      },
      cancel() {
        counted.cancelled = true;
      },
    });
    return { counted, response: new Response(body, { status: 200, headers }) };
  }

  const clientFor = (response: Response) =>
    createBridgeClient({
      resolveBase: () => Promise.resolve(BASE),
      fetchImpl: () => Promise.resolve(response),
    });

  it.each([
    ["that declares a gibibyte", { "Content-Length": String(1024 * MIB) }, 2],
    ["that declares no length", {}, 34],
  ])("an endless answer %s ends the call with a clear error", async (_name, headers, most) => {
    const { counted, response } = endlessAnswer(headers);
    const answer = await clientFor(response).call({ path: "/api/x", limitMs: 60_000 }, reading);
    expect(answer).toEqual(createBridgeEnvelope().malformedErr("the answer is larger than 32 MiB"));
    expect(counted.cancelled).toBe(true);
    expect(counted.pieces).toBeLessThanOrEqual(most);
  });

  it("decodes an answer read in pieces as the whole text would be", async () => {
    const bytes = new TextEncoder().encode('\uFEFF{"success":true,"data":"é€😀"}');
    const pieces = [...bytes].map((byte) => new Uint8Array([byte]));
    pieces.splice(pieces.length - 2, 0, new Uint8Array([0xff]));
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        const next = pieces.shift();
        if (next === undefined) controller.close();
        else controller.enqueue(next);
      },
    });
    const reply = await clientFor(new Response(body)).exchange({ path: "", maxBytes: 1000 });
    expect(reply).toEqual({
      reached: true,
      status: 200,
      text: '{"success":true,"data":"é€😀\uFFFD"}',
    });
  });

  it("a caller that saves the answer reads it whole", async () => {
    const text = "x".repeat(40 * MIB);
    const reply = await clientFor(new Response(text)).exchange({ path: "" });
    expect(reply).toMatchObject({ reached: true, status: 200 });
    expect(reply.reached && reply.text.length).toBe(text.length);
  });

  it("the status of an answer is asked of the Bridge itself and read without its body", async () => {
    const { counted, response } = endlessAnswer();
    const sent: RequestInit[] = [];
    const client = createBridgeClient({
      resolveBase: () => Promise.resolve(BASE),
      fetchImpl: (_url, init) => {
        sent.push(init ?? {});
        return Promise.resolve(response);
      },
    });
    await expect(client.status({ path: "/api/health" })).resolves.toBe(200);
    // A cached answer would show a Bridge that answers nothing as online.
    expect(sent[0].cache).toBe("no-store");
    expect(counted.cancelled).toBe(true);
    expect(counted.pieces).toBeLessThanOrEqual(1);
  });
});
