import type { AgentStep, AiMessage, AiThread, VantryPosture } from "../types.ts";
import type { StoreClock } from "./clock.ts";
import { NEW_THREAD_TITLE, titleFromMessage } from "./title.ts";

// Threads and messages as the store builds and changes them.

export interface AgentOutcome {
  status: string;
  finalAnswer: string;
}

export function newThread(clock: StoreClock, mode: VantryPosture): AiThread {
  const now = clock.iso();
  return {
    id: clock.threadId(),
    title: NEW_THREAD_TITLE,
    mode,
    messages: [],
    createdAt: now,
    updatedAt: now,
    archived: false,
  };
}

export function userMessage(clock: StoreClock, text: string): AiMessage {
  return { id: clock.messageId(), role: "user", content: text, timestamp: clock.iso() };
}

/** An assistant message that stands for a failure: empty content, the failure text. */
export function errorMessage(clock: StoreClock, error: string): AiMessage {
  return { id: clock.messageId(), role: "assistant", content: "", timestamp: clock.iso(), error };
}

export interface AgentMessageParts {
  id: string;
  timestamp: string;
  steps: AgentStep[];
  outcome?: AgentOutcome;
  text?: string;
  approvedPlan?: string[];
  /** Marks a message without an outcome as not whole (an attached run under way or cut). */
  incomplete?: boolean;
}

/** The assistant message of an agent run, ended (with an outcome) or under way. */
export function agentMessage(parts: AgentMessageParts): AiMessage {
  const message: AiMessage = {
    id: parts.id,
    role: "assistant",
    content: parts.outcome ? parts.outcome.finalAnswer : (parts.text ?? ""),
    timestamp: parts.timestamp,
    steps: [...parts.steps],
  };
  if (parts.outcome) message.runStatus = parts.outcome.status;
  else if (parts.incomplete === true) message.incomplete = true;
  if (parts.approvedPlan && parts.approvedPlan.length > 0) {
    message.approvedPlan = [...parts.approvedPlan];
  }
  return message;
}

/** The thread with the user's message added; its first message names it. */
export function withUserMessage(thread: AiThread, message: AiMessage, now: string): AiThread {
  const names = thread.messages.length === 0 && thread.title === NEW_THREAD_TITLE;
  return {
    ...thread,
    title: names ? titleFromMessage(message.content) : thread.title,
    messages: [...thread.messages, message],
    updatedAt: now,
  };
}

/** The thread with the message of that id replaced, or the message appended. */
export function withMessage(thread: AiThread, message: AiMessage, now: string): AiThread {
  // A streamed answer is the last message: it is found without a search of the thread.
  const last = thread.messages.length - 1;
  const index =
    thread.messages[last]?.id === message.id
      ? last
      : thread.messages.findIndex((each) => each.id === message.id);
  const messages = thread.messages.slice();
  if (index < 0) messages.push(message);
  else messages[index] = message;
  return { ...thread, messages, updatedAt: now };
}
