import { afterEach, describe, expect, it, vi } from "vitest";
import type { AgentRequest, AiContext, ChatRequest } from "../types.ts";
import { aiClients } from "./assistantCalls.ts";
import { drain } from "./testAnswer.ts";

vi.mock("../../bridge/base.ts", () => ({
  resolveBridgeBase: () => Promise.resolve("http://127.0.0.1:5102"),
  invalidateBridgeBase: () => {},
}));

interface Sent {
  method: string;
  path: string;
  body: string | undefined;
}

function record(): Sent[] {
  const sent: Sent[] = [];
  vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
    sent.push({
      method: init.method ?? "GET",
      path: url.slice("http://127.0.0.1:5102".length),
      body: init.body as string | undefined,
    });
    return Promise.resolve(new Response('{"success":true,"data":{}}'));
  });
  return sent;
}

afterEach(() => vi.unstubAllGlobals());

const context: AiContext = { ambient: { product: "Corvane", route: "/corvane/seed" }, pins: [] };
// Keys in another order than the Bridge's, so that the body shows the order it is sent in.
const agent = { context, prompt: "Seed it", product: "Corvane" } as AgentRequest;
const chat = {
  posture: "explain",
  context,
  messages: [{ content: "Why?", role: "user" }],
} as ChatRequest;
const contextText = JSON.stringify(context);

describe("assistant calls", () => {
  const runId = "run/1?x=2";
  const encoded = "run%2F1%3Fx%3D2";
  const cases: [string, () => Promise<unknown>, Sent][] = [
    [
      "chatStream",
      () => drain(aiClients.chatStream(chat)),
      {
        method: "POST",
        path: "/api/ai/chat-stream",
        body: `{"messages":[{"role":"user","content":"Why?"}],"context":${contextText},"posture":"explain"}`,
      },
    ],
    [
      "agentStream",
      () => drain(aiClients.agentStream({ ...agent, planOnly: true })),
      {
        method: "POST",
        path: "/api/ai/agent-stream",
        body: `{"product":"Corvane","prompt":"Seed it","context":${contextText},"planOnly":true}`,
      },
    ],
    [
      "runAgent",
      () => aiClients.runAgent({ ...agent, approvedPlan: [] }),
      {
        method: "POST",
        path: "/api/ai/agent",
        body: `{"product":"Corvane","prompt":"Seed it","context":${contextText},"approvedPlan":[]}`,
      },
    ],
    [
      "startAgentRun",
      () => aiClients.startAgentRun(agent),
      {
        method: "POST",
        path: "/api/ai/agent-runs",
        body: `{"product":"Corvane","prompt":"Seed it","context":${contextText}}`,
      },
    ],
    [
      "getAgentRun",
      () => aiClients.getAgentRun(runId),
      { method: "GET", path: `/api/ai/agent-runs/${encoded}`, body: undefined },
    ],
    [
      "agentRunStream",
      () => drain(aiClients.agentRunStream(runId)),
      { method: "GET", path: `/api/ai/agent-runs/${encoded}/stream`, body: undefined },
    ],
    [
      "resumeAgentRun",
      () => aiClients.resumeAgentRun(runId),
      { method: "POST", path: `/api/ai/agent-runs/${encoded}/resume`, body: "{}" },
    ],
  ];

  it.each(cases)("%s sends its request", async (_name, call, expected) => {
    const sent = record();
    await call();
    expect(sent).toEqual([expected]);
  });

  it("sends an approved plan and a seed target after the context, in that order", async () => {
    const sent = record();
    const seedTarget = { summary: "s" } as AgentRequest["seedTarget"];
    await aiClients.runAgent({ seedTarget, approvedPlan: ["a"], ...agent, planOnly: undefined });
    expect(Object.keys(JSON.parse(sent[0].body ?? "{}"))).toEqual([
      "product",
      "prompt",
      "context",
      "approvedPlan",
      "seedTarget",
    ]);
  });
});
