import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { agentRunStream, agentStream, chatStream } from "./assistantCalls.ts";
import { CHAT_IDLE_LIMIT_MS, idleText, RUN_IDLE_LIMIT_MS, StreamIdleError } from "./idleLimit.ts";
import { postStream } from "./requests.ts";
import { drain } from "./testAnswer.ts";

const bridge = vi.hoisted(() => ({ invalidated: 0 }));
vi.mock("../../bridge/base.ts", () => ({
  resolveBridgeBase: () => Promise.resolve("http://127.0.0.1:5102"),
  invalidateBridgeBase: () => {
    bridge.invalidated += 1;
  },
}));

const encoder = new TextEncoder();
const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * A body that sends each piece after its pause, then holds (nothing more comes, and the body
 * never ends until it is cancelled) or, when `hold` is false, ends.
 */
function heldBody(pieces: [number, string][], hold = true) {
  let cancelled = false;
  let at = 0;
  const body = new ReadableStream<Uint8Array>({
    async pull(controller) {
      if (at >= pieces.length) {
        if (hold) return new Promise<void>(() => {});
        controller.close();
        return;
      }
      const [pause, text] = pieces[at++];
      if (pause > 0) await wait(pause);
      controller.enqueue(encoder.encode(text));
    },
    cancel() {
      cancelled = true;
    },
  });
  return { response: new Response(body), cancelled: () => cancelled };
}

/** fetch answering `answer`, or, without one, never answering until the request is aborted. */
function stubFetch(answer?: () => Response) {
  vi.stubGlobal("fetch", (_url: string, init: RequestInit = {}) => {
    if (answer !== undefined) return Promise.resolve(answer());
    return new Promise((_resolve, reject) =>
      init.signal?.addEventListener("abort", () =>
        reject(new DOMException("The operation was aborted.", "AbortError")),
      ),
    );
  });
}

/** Drains the stream, advancing the clock; answers what it yielded and when it ended. */
async function drainTimed(stream: AsyncIterable<unknown>, upToMs: number) {
  const start = Date.now();
  let endedAt: number | undefined;
  const drained = drain(stream).then((result) => {
    endedAt = Date.now() - start;
    return result;
  });
  for (let spent = 0; spent < upToMs && endedAt === undefined; spent += 100) {
    await vi.advanceTimersByTimeAsync(100);
  }
  return {
    ...(await Promise.race([drained, Promise.resolve({ values: [], pending: true })])),
    endedAt,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  bridge.invalidated = 0;
});

describe("a stream's idle limit", () => {
  const LIMIT = 1000;
  const cases: [string, [number, string][], unknown[]][] = [
    ["goes silent after its first piece", [[0, '{"delta":"Hel"}\n']], [{ delta: "Hel" }]],
    [
      "sends only blank lines after its first piece",
      [
        [0, '{"delta":"Hel"}\n'],
        ...Array.from({ length: 20 }, (): [number, string] => [200, "\n"]),
      ],
      [{ delta: "Hel" }],
    ],
    ["sends half a line and no more", [[0, '{"delta":"a"}\n{"delta":']], [{ delta: "a" }]],
  ];

  it.each(cases)("ends a stream that %s, and cancels its body", async (_name, pieces, yielded) => {
    const body = heldBody(pieces);
    stubFetch(() => body.response);
    const ended = await drainTimed(postStream("/api/ai/chat-stream", {}, LIMIT), 10 * LIMIT);
    expect(ended.values).toEqual(yielded);
    expect(ended).toMatchObject({ failure: new StreamIdleError(LIMIT) });
    expect(ended.endedAt).toBeGreaterThanOrEqual(LIMIT);
    expect(ended.endedAt).toBeLessThan(LIMIT + 300);
    expect(body.cancelled()).toBe(true);
  });

  it("ends a request the Bridge never answers, keeping the Bridge's address", async () => {
    stubFetch();
    const ended = await drainTimed(postStream("/api/ai/chat-stream", {}, LIMIT), 10 * LIMIT);
    expect(ended).toMatchObject({ values: [], failure: new StreamIdleError(LIMIT) });
    expect(bridge.invalidated).toBe(0);
  });

  it("counts the silence between events, not the whole answer", async () => {
    const pieces = Array.from({ length: 6 }, (_, i): [number, string] => [
      LIMIT - 100,
      `{"delta":"${i}"}\n`,
    ]);
    const body = heldBody([...pieces, [LIMIT - 100, '{"done":true}\n']], false);
    stubFetch(() => body.response);
    const ended = await drainTimed(postStream("/api/ai/chat-stream", {}, LIMIT), 20 * LIMIT);
    expect(ended.values).toHaveLength(7);
    expect(ended).not.toHaveProperty("failure");
  });

  it("does not count the time the consumer holds an event", async () => {
    const body = heldBody([
      [0, '{"delta":"a"}\n'],
      [0, '{"done":true}\n'],
    ]);
    stubFetch(() => body.response);
    const stream = postStream("/api/ai/chat-stream", {}, LIMIT)[Symbol.asyncIterator]();
    await expect(stream.next()).resolves.toEqual({ done: false, value: { delta: "a" } });
    await vi.advanceTimersByTimeAsync(5 * LIMIT);
    const second = stream.next();
    await vi.advanceTimersByTimeAsync(10);
    await expect(second).resolves.toEqual({ done: false, value: { done: true } });
  });
});

describe("the assistant calls' limits", () => {
  it.each([
    [
      "a chat answer",
      () => chatStream({ messages: [], context: ctx(), posture: "ask" }),
      CHAT_IDLE_LIMIT_MS,
    ],
    [
      "an attached agent run",
      () => agentStream({ product: "Corvane", prompt: "p", context: ctx() }),
      RUN_IDLE_LIMIT_MS,
    ],
  ])("%s ends after its own limit of silence", async (_name, open, limit) => {
    stubFetch(() => heldBody([[0, '{"delta":"a"}\n']]).response);
    const ended = await drainTimed(open(), limit + 1000);
    expect(ended).toMatchObject({ failure: new StreamIdleError(limit) });
    expect(ended.endedAt).toBeGreaterThanOrEqual(limit);
  });

  it("a background run's stream is followed however long it is silent", async () => {
    stubFetch(() => heldBody([[0, '{"step":{"toolCalls":[]}}\n']]).response);
    const ended = await drainTimed(agentRunStream("r1"), 2 * RUN_IDLE_LIMIT_MS);
    expect(ended.endedAt).toBeUndefined();
  });

  it("names the limit in its text", () => {
    expect(idleText(CHAT_IDLE_LIMIT_MS)).toBe(
      "Vantry stopped answering: nothing arrived for 45 seconds.",
    );
    expect(idleText(RUN_IDLE_LIMIT_MS)).toBe(
      "Vantry stopped answering: nothing arrived for 3 minutes.",
    );
  });
});

function ctx() {
  return { ambient: { product: "corvane", route: "/" }, pins: [] };
}
