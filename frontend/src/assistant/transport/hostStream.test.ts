import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../../host/fakeShell.ts";
import type { ShellArgs } from "../../host/shellGlobals.ts";
import { StreamIdleError } from "./idleLimit.ts";
import { getStream, postStream, STREAM_CUT_TEXT } from "./requests.ts";
import { chunkedAnswer, drain } from "./testAnswer.ts";

const bridge = vi.hoisted(() => ({ invalidated: 0 }));
vi.mock("../../bridge/base.ts", () => ({
  resolveBridgeBase: () => Promise.resolve("http://127.0.0.1:5102"),
  invalidateBridgeBase: () => {
    bridge.invalidated += 1;
  },
}));

type Read = { text: string; state: string } | "silent" | unknown;

/** A host whose stream commands answer from `reads`; "silent" waits until the stream is closed. */
function fakeHost(open: unknown | "silent", reads: Read[]) {
  const opened: ShellArgs[] = [];
  const closed: unknown[] = [];
  let wake = () => {};
  const untilClosed = <T>(answer: T) =>
    new Promise<T>((resolve) => {
      wake = () => resolve(answer);
    });
  installFakeShell({
    commands: {
      open_bridge_stream: (args) => {
        opened.push(args ?? {});
        return open === "silent" ? untilClosed({ outcome: "closed" }) : open;
      },
      read_bridge_stream: () => {
        const next = reads.length > 0 ? reads.shift() : { text: "", state: "closed" };
        return next === "silent" ? untilClosed({ text: "", state: "closed" }) : next;
      },
      close_bridge_stream: (args) => {
        closed.push(args?.stream);
        wake();
        return null;
      },
    },
  });
  const fetched = vi.fn(() => Promise.resolve(chunkedAnswer(['{"delta":"fetched"}\n']).response));
  vi.stubGlobal("fetch", fetched);
  return { opened, closed, fetched };
}

const open = { outcome: "open", status: 200 };
const more = (text: string) => ({ text, state: "open" });

afterEach(() => {
  vi.unstubAllGlobals();
  bridge.invalidated = 0;
});

describe("a stream read through the host", () => {
  it("yields the events of pieces cut anywhere, and sends the request as given", async () => {
    const host = fakeHost(open, [
      more('{"delta":"a"}\n{"del'),
      more('ta":"é"}\n'),
      { text: '{"done":true}', state: "done" },
    ]);
    const body = { messages: [], posture: "ask", context: { b: 1, a: 2 } };
    const { values, failure } = await drain(postStream("/api/ai/chat-stream", body, 45_000));
    expect(failure).toBeUndefined();
    expect(values).toEqual([{ delta: "a" }, { delta: "é" }, { done: true }]);
    expect(host.opened).toEqual([
      {
        stream: expect.any(String),
        method: "POST",
        path: "/api/ai/chat-stream",
        body: '{"messages":[],"posture":"ask","context":{"b":1,"a":2}}',
      },
    ]);
    expect(host.closed).toEqual([]);
    expect(host.fetched).not.toHaveBeenCalled();
  });

  const failures: [string, unknown, Read[], string, number][] = [
    [
      "a refused connection",
      { outcome: "unreachable", refused: true },
      [],
      "Can't reach the Bridge",
      1,
    ],
    ["no answer", { outcome: "unreachable", refused: false }, [], "Can't reach the Bridge", 0],
    [
      "a stream the host refuses",
      { outcome: "refused", reason: "Too many answers are being read at once (16 is the most)." },
      [],
      "Too many answers are being read at once (16 is the most).",
      0,
    ],
    [
      "an answer that broke off",
      open,
      [more('{"delta":"a"}\n'), { text: "", state: "cut" }],
      STREAM_CUT_TEXT,
      0,
    ],
    ["a read the host could not answer", open, [null], STREAM_CUT_TEXT, 0],
    ["a stream the host closed", open, [more('{"delta":"a"}\n')], STREAM_CUT_TEXT, 0],
  ];

  it.each(failures)(
    "fails on %s with its text",
    async (_name, answer, reads, text, invalidated) => {
      fakeHost(answer, reads);
      const { failure } = await drain(getStream("/api/ai/agent-runs/r1/stream"));
      expect((failure as Error).message).toBe(text);
      expect(bridge.invalidated).toBe(invalidated);
    },
  );

  it.each([
    ["the head", "silent", []],
    ["the next event", open, [more('{"delta":"a"}\n'), "silent"]],
  ])(
    "closes the stream when the idle limit passes waiting for %s",
    async (_name, answer, reads) => {
      const host = fakeHost(answer, reads as Read[]);
      const { failure } = await drain(postStream("/api/ai/chat-stream", {}, 20));
      expect(failure).toBeInstanceOf(StreamIdleError);
      expect(host.closed).toEqual([host.opened[0]?.stream]);
    },
  );

  it("closes the stream when the consumer stops early", async () => {
    const host = fakeHost(open, [more('{"delta":"a"}\n{"delta":"b"}\n'), "silent"]);
    for await (const event of postStream("/api/ai/chat-stream", {})) {
      expect(event).toEqual({ delta: "a" });
      break;
    }
    expect(host.closed).toEqual([host.opened[0]?.stream]);
  });

  it("reads the stream itself where the host has no stream commands", async () => {
    installFakeShell({ commands: {} });
    vi.stubGlobal("fetch", () =>
      Promise.resolve(chunkedAnswer(['{"delta":"fetched"}\n']).response),
    );
    expect(await drain(postStream("/api/ai/chat-stream", {}))).toEqual({
      values: [{ delta: "fetched" }],
    });
  });
});
