import { afterEach, describe, expect, it, vi } from "vitest";
import { MALFORMED_RESPONSE, NETWORK_ERROR, UNKNOWN_ERROR } from "../../bridge/envelope.ts";
import { get, getStream, post, postStream, STREAM_CUT_TEXT } from "./requests.ts";
import { chunkedAnswer, drain } from "./testAnswer.ts";

const bridge = vi.hoisted(() => ({ base: "http://127.0.0.1:5102", invalidated: 0 }));
vi.mock("../../bridge/base.ts", () => ({
  resolveBridgeBase: () => Promise.resolve(bridge.base),
  invalidateBridgeBase: () => {
    bridge.invalidated += 1;
  },
}));

interface Sent {
  url: string;
  method: string;
  contentType: string | null;
  body: unknown;
}

function answerWith(answer: () => Response | Promise<Response>): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
    sent.push({
      url,
      method: init.method ?? "GET",
      contentType: new Headers(init.headers).get("Content-Type"),
      body: init.body,
    });
    return Promise.resolve().then(answer);
  });
  return sent;
}

const refused = () => Promise.reject(new TypeError("Failed to fetch"));

afterEach(() => {
  vi.unstubAllGlobals();
  bridge.invalidated = 0;
});

describe("envelope requests", () => {
  const cases: [string, () => Response | Promise<Response>, unknown][] = [
    [
      "a success envelope",
      () => new Response('{"success":true,"data":{"runId":"r1"}}'),
      { success: true, data: { runId: "r1" } },
    ],
    [
      "an HTTP 500 failure envelope without a code",
      () => new Response('{"success":false,"error":{"message":"store down"}}', { status: 500 }),
      { success: false, error: { code: UNKNOWN_ERROR, message: "store down" } },
    ],
    [
      "an HTTP 500 HTML page",
      () => new Response("<html><body>Internal error</body></html>", { status: 500 }),
      {
        success: false,
        error: {
          code: MALFORMED_RESPONSE,
          message: "The Bridge returned an unexpected response (body is not JSON)",
        },
      },
    ],
    [
      "JSON that is no envelope",
      () => new Response("[1,2]"),
      {
        success: false,
        error: {
          code: MALFORMED_RESPONSE,
          message:
            "The Bridge returned an unexpected response (body is not a { success, data, error } envelope)",
        },
      },
    ],
    [
      "a refused connection",
      refused,
      { success: false, error: { code: NETWORK_ERROR, message: "Can't reach the Bridge" } },
    ],
  ];

  it.each(cases)("answers %s as an envelope", async (_name, answer, expected) => {
    answerWith(answer);
    await expect(get("/api/ai/models/status")).resolves.toEqual(expected);
    await expect(post("/api/ai/agent", {})).resolves.toEqual(expected);
  });

  it("sends GET without a body and POST as JSON, the path's query kept", async () => {
    const sent = answerWith(() => new Response('{"success":true}'));
    await get("/api/ai/config?product=Corvane");
    await post("/api/ai/agent", { prompt: "p" });
    expect(sent).toEqual([
      {
        url: `${bridge.base}/api/ai/config?product=Corvane`,
        method: "GET",
        contentType: null,
        body: undefined,
      },
      {
        url: `${bridge.base}/api/ai/agent`,
        method: "POST",
        contentType: "application/json",
        body: '{"prompt":"p"}',
      },
    ]);
  });

  it("drops the cached base after a refused connection", async () => {
    answerWith(refused);
    await get("/api/ai/models/status");
    expect(bridge.invalidated).toBe(1);
  });
});

describe("event streams", () => {
  it("yields the events of the answer whatever its status", async () => {
    const sent = answerWith(
      () =>
        chunkedAnswer(['{"delta":"Hel', 'lo"}\n{"step":{"toolCalls":[]}}\n{"done":true}'], 500)
          .response,
    );
    const { values } = await drain(postStream("/api/ai/agent-stream", { prompt: "p" }));
    expect(values).toEqual([{ delta: "Hello" }, { step: { toolCalls: [] } }, { done: true }]);
    expect(sent[0]).toMatchObject({ method: "POST", contentType: "application/json" });
  });

  it("raises a refused connection", async () => {
    answerWith(refused);
    const { values, failure } = await drain(getStream("/api/ai/agent-runs/r1/stream"));
    expect(values).toEqual([]);
    expect(failure).toEqual(new Error("Can't reach the Bridge"));
    expect(bridge.invalidated).toBe(1);
  });

  it("raises on a JSON line that is not an object, after the events before it", async () => {
    answerWith(() => chunkedAnswer(['{"delta":"a"}\n', '"text"\n', '{"done":true}\n']).response);
    const { values, failure } = await drain(getStream("/api/ai/agent-runs/r1/stream"));
    expect(values).toEqual([{ delta: "a" }]);
    expect(failure).toEqual(
      new Error("The Bridge returned an unexpected response (a stream line is not a JSON object)"),
    );
  });

  it("stops reading the answer when the consumer stops", async () => {
    const answer = chunkedAnswer(['{"delta":"a"}\n', '{"delta":"b"}\n', '{"done":true}\n']);
    answerWith(() => answer.response);
    for await (const event of getStream("/api/ai/agent-runs/r1/stream")) {
      expect(event).toEqual({ delta: "a" });
      break;
    }
    expect(answer.cancelled()).toBe(true);
  });

  it("raises an answer that broke off with a text of its own", async () => {
    let reads = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        reads += 1;
        if (reads === 1) controller.enqueue(new TextEncoder().encode('{"delta":"a"}\n'));
        else controller.error(new TypeError("Load failed"));
      },
    });
    answerWith(() => new Response(body));
    const { values, failure } = await drain(getStream("/api/ai/agent-runs/r1/stream"));
    expect(values).toEqual([{ delta: "a" }]);
    expect(failure).toEqual(new Error(STREAM_CUT_TEXT));
  });
});

describe("pacing", () => {
  it("gives the page a turn while a long chunk of events is handled", async () => {
    const lines = Array.from({ length: 400 }, (_, i) => `{"delta":"w${i} "}\n`).join("");
    answerWith(() => chunkedAnswer([lines]).response);
    let timerRanAfter: number | null = null;
    let handled = 0;
    setTimeout(() => {
      timerRanAfter = handled;
    }, 0);
    for await (const _event of postStream("/api/ai/chat-stream", {})) {
      handled += 1;
      const until = performance.now() + 0.1;
      while (performance.now() < until) {
        // work on each event, as a store writing an answer would
      }
    }
    expect(handled).toBe(400);
    expect(timerRanAfter).not.toBeNull();
    expect(timerRanAfter!).toBeLessThan(400);
  });
});
