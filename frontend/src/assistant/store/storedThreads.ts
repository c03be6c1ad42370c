import { normalizeVantryPosture } from "../posture.ts";
import type { AiMessage, AiThread } from "../types.ts";
import { isRecord, optionalString, readSteps, readStrings } from "./records.ts";
import type { BackgroundRecord } from "./types.ts";

// What storage holds, read entry by entry: a junk entry reads as absent, the rest is kept.

function readMessage(value: unknown): AiMessage | undefined {
  if (!isRecord(value)) return undefined;
  const { id, role, content, timestamp } = value;
  if (typeof id !== "string" || typeof content !== "string" || typeof timestamp !== "string") {
    return undefined;
  }
  if (role !== "user" && role !== "assistant") return undefined;
  const message: AiMessage = { id, role, content, timestamp };
  if (typeof value.tokensUsed === "number" && value.tokensUsed > 0) {
    message.tokensUsed = value.tokensUsed;
  }
  const error = optionalString(value.error);
  if (error !== undefined) message.error = error;
  const steps = readSteps(value.steps);
  if (steps !== undefined) message.steps = steps;
  const runStatus = optionalString(value.runStatus);
  if (runStatus !== undefined) message.runStatus = runStatus;
  const approvedPlan = readStrings(value.approvedPlan);
  if (approvedPlan !== undefined && approvedPlan.length > 0) message.approvedPlan = approvedPlan;
  if (value.background === true) message.background = true;
  if (value.incomplete === true) message.incomplete = true;
  return message;
}

/** One stored thread; undefined when it is no readable thread. */
export function readThread(value: unknown): AiThread | undefined {
  if (!isRecord(value)) return undefined;
  const { id, title, messages, createdAt, updatedAt } = value;
  if (typeof id !== "string" || typeof title !== "string" || !Array.isArray(messages)) {
    return undefined;
  }
  if (typeof createdAt !== "string" || typeof updatedAt !== "string") return undefined;
  return {
    id,
    title,
    mode: normalizeVantryPosture(value.mode),
    messages: messages.flatMap((message) => readMessage(message) ?? []),
    createdAt,
    updatedAt,
    archived: value.archived === true,
  };
}

/** The stored thread map; anything that is no map reads as empty. */
export function readThreadMap(value: unknown): Record<string, AiThread> {
  if (!isRecord(value)) return {};
  const threads: Record<string, AiThread> = {};
  for (const entry of Object.values(value)) {
    const thread = readThread(entry);
    if (thread !== undefined) threads[thread.id] = thread;
  }
  return threads;
}

/** The stored background record; it counts only with a text run id and thread id. */
export function readBackgroundRecord(
  value: unknown,
  newMessageId: () => string,
): BackgroundRecord | undefined {
  if (!isRecord(value)) return undefined;
  const { runId, threadId } = value;
  if (typeof runId !== "string" || typeof threadId !== "string") return undefined;
  const record: BackgroundRecord = {
    runId,
    threadId,
    messageId: optionalString(value.messageId) ?? newMessageId(),
  };
  const approvedPlan = readStrings(value.approvedPlan);
  if (approvedPlan !== undefined) record.approvedPlan = approvedPlan;
  return record;
}
