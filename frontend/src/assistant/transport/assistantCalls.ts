import type { AgentRequest, AiClients, ChatRequest } from "../types.ts";
import { CHAT_IDLE_LIMIT_MS, RUN_IDLE_LIMIT_MS } from "./idleLimit.ts";
import { get, getStream, post, postStream } from "./requests.ts";

// The Bridge's assistant calls. Request bodies keep the Bridge's key order and leave out keys
// without a value.

/** The chat request as sent: the messages, the context, the posture. */
export function chatRequestBody(request: ChatRequest): Record<string, unknown> {
  return {
    messages: request.messages.map(({ role, content }) => ({ role, content })),
    context: request.context,
    posture: request.posture,
  };
}

/** The agent request as sent; `planOnly`, `approvedPlan` and `seedTarget` only when set. */
export function agentRequestBody(request: AgentRequest): Record<string, unknown> {
  const body: Record<string, unknown> = {
    product: request.product,
    prompt: request.prompt,
    context: request.context,
  };
  if (request.planOnly === true) body.planOnly = true;
  if (request.approvedPlan !== undefined) body.approvedPlan = request.approvedPlan;
  if (request.seedTarget !== undefined) body.seedTarget = request.seedTarget;
  return body;
}

const runPath = (runId: string) => `/api/ai/agent-runs/${encodeURIComponent(runId)}`;

export const chatStream = (request: ChatRequest) =>
  postStream("/api/ai/chat-stream", chatRequestBody(request), CHAT_IDLE_LIMIT_MS);

export const agentStream = (request: AgentRequest) =>
  postStream("/api/ai/agent-stream", agentRequestBody(request), RUN_IDLE_LIMIT_MS);

export const runAgent = (request: AgentRequest) => post("/api/ai/agent", agentRequestBody(request));

export const startAgentRun = (request: AgentRequest) =>
  post("/api/ai/agent-runs", agentRequestBody(request));

export const getAgentRun = (runId: string) => get(runPath(runId));

// A background run is followed without an idle limit: the user keeps working meanwhile, and a
// stream given up on would leave the run unfollowed until the copilot mounts again.
export const agentRunStream = (runId: string) => getStream(`${runPath(runId)}/stream`);

export const resumeAgentRun = (runId: string) => post(`${runPath(runId)}/resume`, {});

/** The calls as the thread store receives them. */
export const aiClients: AiClients = {
  chatStream,
  agentStream,
  runAgent,
  startAgentRun,
  getAgentRun,
  agentRunStream,
  resumeAgentRun,
};
