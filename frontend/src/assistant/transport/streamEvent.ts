import { isRecord } from "../isRecord.ts";
import type { AgentStep, StreamEvent, ToolCall } from "../types.ts";

// One parsed line of an assistant stream, read into a stream event key by key.

/** The failure text of an error that came as neither a text nor an object with a message. */
export const STREAM_ERROR_FALLBACK = "The assistant reported an error.";

type Fields = Record<string, unknown>;

function text(fields: Fields, key: string): string | undefined {
  const value = fields[key];
  return typeof value === "string" ? value : undefined;
}

function errorText(error: unknown): string | undefined {
  if (error === undefined || error === null) return undefined;
  if (typeof error === "string") return error;
  if (isRecord(error) && typeof error.message === "string") return error.message;
  return STREAM_ERROR_FALLBACK;
}

// A call without its three texts is dropped: the transcript projection expects them whole.
function toolCall(value: unknown): ToolCall | undefined {
  if (!isRecord(value)) return undefined;
  const tool = text(value, "tool");
  const args = text(value, "arguments");
  const result = text(value, "result");
  if (tool === undefined || args === undefined || result === undefined) return undefined;
  const call: ToolCall = { tool, arguments: args, result };
  const executionStatus = text(value, "executionStatus");
  const verificationStatus = text(value, "verificationStatus");
  const verification = text(value, "verification");
  if (executionStatus !== undefined) call.executionStatus = executionStatus;
  if (verificationStatus !== undefined) call.verificationStatus = verificationStatus;
  if (verification !== undefined) call.verification = verification;
  return call;
}

function agentStep(value: unknown): AgentStep | undefined {
  if (!isRecord(value) || !Array.isArray(value.toolCalls)) return undefined;
  return { toolCalls: value.toolCalls.map(toolCall).filter((call) => call !== undefined) };
}

function textList(value: unknown): string[] | undefined {
  return Array.isArray(value) && value.every((entry) => typeof entry === "string")
    ? [...value]
    : undefined;
}

/** The event of one parsed line; a value that is no JSON object throws like a line that is no JSON. */
export function readStreamEvent(value: unknown): StreamEvent {
  if (!isRecord(value)) throw new SyntaxError("stream line is not a JSON object");
  const event: StreamEvent = {};
  const delta = text(value, "delta");
  const step = agentStep(value.step);
  const error = errorText(value.error);
  const status = text(value, "status");
  const finalAnswer = text(value, "finalAnswer");
  const plan = textList(value.plan);
  if (delta !== undefined) event.delta = delta;
  if (step !== undefined) event.step = step;
  if (typeof value.done === "boolean") event.done = value.done;
  if (error !== undefined) event.error = error;
  if (Number.isInteger(value.tokensUsed)) event.tokensUsed = value.tokensUsed as number;
  if (status !== undefined) event.status = status;
  if (finalAnswer !== undefined) event.finalAnswer = finalAnswer;
  if (plan !== undefined) event.plan = plan;
  return event;
}
