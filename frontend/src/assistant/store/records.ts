import { isRecord } from "../isRecord.ts";
import type { AgentStep, ToolCall } from "../types.ts";

// Readers of values the store did not make (stored threads, envelope payloads): what has the
// wrong shape is left out, nothing throws.

export { isRecord };

export function optionalString(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

/** The texts of a list; undefined when the value is no list. */
export function readStrings(value: unknown): string[] | undefined {
  return Array.isArray(value)
    ? value.filter((entry): entry is string => typeof entry === "string")
    : undefined;
}

function readToolCall(value: unknown): ToolCall | undefined {
  if (!isRecord(value)) return undefined;
  const { tool, arguments: args, result } = value;
  if (typeof tool !== "string" || typeof args !== "string" || typeof result !== "string") {
    return undefined;
  }
  const call: ToolCall = { tool, arguments: args, result };
  for (const key of ["executionStatus", "verificationStatus", "verification"] as const) {
    const text = optionalString(value[key]);
    if (text !== undefined) call[key] = text;
  }
  return call;
}

/** The steps of a list: each needs a `toolCalls` list; undefined when the value is no list. */
export function readSteps(value: unknown): AgentStep[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.flatMap((entry) => {
    if (!isRecord(entry) || !Array.isArray(entry.toolCalls)) return [];
    const toolCalls = entry.toolCalls.flatMap((call) => readToolCall(call) ?? []);
    return [{ toolCalls }];
  });
}
