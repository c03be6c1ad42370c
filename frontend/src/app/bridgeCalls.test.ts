import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { agentStream, chatStream } from "../assistant/transport/assistantCalls.ts";
import { StreamIdleError } from "../assistant/transport/idleLimit.ts";
import { get, post } from "../assistant/transport/requests.ts";
import { drain } from "../assistant/transport/testAnswer.ts";
import { invalidateBridgeBase } from "../bridge/base.ts";
import { installFakeShell } from "../host/fakeShell.ts";
import * as population from "../populations/api.ts";
import { aiSettingsClient } from "../shared/ai/aiSettingsClient.ts";

// Every kind of Bridge call goes through the one client: its time limit, and the page's one
// cached base, which a refused connection drops for every caller.

const SIDECAR = "http://127.0.0.1:49152";
const MOVED = "http://127.0.0.1:49153";
const TARGET = { connectionString: "Host=x", provider: "postgres" as const };
const CHAT = { messages: [], context: {}, posture: "ask" } as unknown as Parameters<
  typeof chatStream
>[0];
const RUN = { product: "Corvane", prompt: "p", context: {} } as unknown as Parameters<
  typeof agentStream
>[0];

const bridgeDown = { code: "NETWORK_ERROR", message: "Can't reach the Bridge" };
const populationDown = { code: "NETWORK_ERROR", message: "Cannot reach Corvane API" };

type Answer = Response | "silent" | "refuse";

/** A fetch answering each request with the next answer; a silent one ends only when aborted. */
function stubFetch(...answers: Answer[]) {
  const urls: string[] = [];
  const aborted: string[] = [];
  vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
    urls.push(url);
    init.signal?.addEventListener("abort", () => aborted.push(url));
    const answer = answers.shift() ?? "silent";
    if (answer === "refuse") return Promise.reject(new TypeError("Failed to fetch"));
    if (answer !== "silent") return Promise.resolve(answer);
    return new Promise((_resolve, reject) =>
      init.signal?.addEventListener("abort", () =>
        reject(new DOMException("The operation was aborted.", "AbortError")),
      ),
    );
  });
  return { urls, aborted };
}

const envelope = () => new Response('{"success":true,"data":{}}');

/** What a call ends with: its envelope, or what its stream failed with. */
async function ending(call: () => Promise<unknown> | AsyncIterable<unknown>): Promise<unknown> {
  const started = call();
  if (Symbol.asyncIterator in started) return (await drain(started)).failure;
  return started;
}

beforeEach(() => invalidateBridgeBase());

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("time limits of the Bridge calls", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    installFakeShell({ commands: { get_bridge_connection: () => ({ apiBase: SIDECAR }) } });
  });

  const failed = (error: object) => ({ success: false, error });
  const cases: [string, number, () => Promise<unknown> | AsyncIterable<unknown>, unknown][] = [
    ["population lookup", 15_000, () => population.getSchema(), failed(populationDown)],
    ["population job poll", 15_000, () => population.getProgress("j"), failed(populationDown)],
    ["population database work", 120_000, () => population.dryRun(TARGET), failed(populationDown)],
    ["population seeding", 600_000, () => population.seed(TARGET), failed(populationDown)],
    ["assistant read", 180_000, () => get("/api/ai/models/status"), failed(bridgeDown)],
    ["assistant run without stream", 180_000, () => post("/api/ai/agent", {}), failed(bridgeDown)],
    ["settings read", 60_000, () => aiSettingsClient.getEffective(), failed(bridgeDown)],
    [
      "settings provider probe",
      60_000,
      () => aiSettingsClient.testCapability("openrouter", "r1"),
      failed(bridgeDown),
    ],
    ["chat stream, idle", 45_000, () => chatStream(CHAT), new StreamIdleError(45_000)],
    ["agent stream, idle", 180_000, () => agentStream(RUN), new StreamIdleError(180_000)],
  ];

  it.each(cases)("%s: a silent Bridge fails the call after %i ms", async (_k, limit, call, end) => {
    const sent = stubFetch("silent");
    let result: unknown = "pending";
    void ending(call).then((value) => (result = value));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(result).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual(end);
    // The request itself is given up, and a silent Bridge keeps its base.
    expect(sent.aborted).toEqual([sent.urls[0]]);
    expect(sent.urls[0].startsWith(SIDECAR)).toBe(true);
  });

  it.each([
    ["population", 15_000, () => population.listLibrary(), failed(populationDown)],
    ["assistant", 180_000, () => get("/api/ai/playbooks?product=corvane"), failed(bridgeDown)],
    ["settings", 60_000, () => aiSettingsClient.getEffective(), failed(bridgeDown)],
  ])("%s: a host that never gives the base fails the call after %i ms", async (...row) => {
    const [, limit, call, end] = row;
    installFakeShell({ commands: { get_bridge_connection: () => new Promise(() => {}) } });
    const sent = stubFetch();
    let result: unknown = "pending";
    void call().then((value) => (result = value));
    await vi.advanceTimersByTimeAsync(limit - 1);
    expect(result).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual(end);
    expect(sent.urls).toEqual([]);
  });
});

describe("the Bridge base of every call", () => {
  const calls: [string, () => Promise<unknown>][] = [
    ["population", () => population.getSchema()],
    ["assistant", () => get("/api/ai/models/status")],
    ["settings", () => aiSettingsClient.getEffective()],
  ];

  it("is asked of the host once for calls of every kind, at once and later", async () => {
    const host = installFakeShell({
      commands: { get_bridge_connection: () => ({ mode: "sidecar", apiBase: SIDECAR }) },
    });
    const sent = stubFetch(envelope(), envelope(), envelope(), envelope(), envelope());
    await Promise.all(calls.map(([, call]) => call()));
    await calls[0][1]();
    await calls[2][1]();
    expect(host.invoke).toHaveBeenCalledTimes(1);
    expect(sent.urls.every((url) => url.startsWith(`${SIDECAR}/api/`))).toBe(true);
  });

  it.each(calls)(
    "is dropped for every caller when a %s call is refused; the next call asks again",
    async (_kind, refusedCall) => {
      let connection = { mode: "sidecar", apiBase: SIDECAR };
      const host = installFakeShell({ commands: { get_bridge_connection: () => connection } });
      const sent = stubFetch("refuse", envelope(), envelope(), envelope());
      await refusedCall();
      // The host moved the Bridge meanwhile; the base cached before the refusal is gone.
      connection = { mode: "sidecar", apiBase: MOVED };
      await Promise.all(calls.map(([, call]) => call()));
      expect(host.invoke).toHaveBeenCalledTimes(2);
      expect(sent.urls[0].startsWith(SIDECAR)).toBe(true);
      expect(sent.urls.slice(1).every((url) => url.startsWith(`${MOVED}/api/`))).toBe(true);
    },
  );

  it("is dropped when a stream's connection is refused", async () => {
    let connection = { mode: "sidecar", apiBase: SIDECAR };
    const host = installFakeShell({ commands: { get_bridge_connection: () => connection } });
    const sent = stubFetch("refuse", envelope());
    expect((await drain(chatStream(CHAT))).failure).toEqual(new Error(bridgeDown.message));
    connection = { mode: "sidecar", apiBase: MOVED };
    await aiSettingsClient.stopAllRuns();
    const asked = host.invoke.mock.calls.filter(([command]) => command === "get_bridge_connection");
    expect(asked).toHaveLength(2);
    expect(sent.urls[1]).toBe(`${MOVED}/api/ai/agent-runs/stop-all`);
  });
});
