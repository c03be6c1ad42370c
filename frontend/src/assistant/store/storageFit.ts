import type { AiMessage, AiThread } from "../types.ts";
import type { StoredSelection } from "./threadWriter.ts";

// What a write refused by a full storage is tried with instead: without the oldest threads, or,
// where leaving threads out cannot make it fit, with its longest answer cut and marked broken off.

/** An answer kept only up to `length` characters. */
export interface TextCut {
  threadId: string;
  messageId: string;
  length: number;
}

/** How a refused write was made to fit: the threads left out and the answer cut. */
export interface StorageFit {
  leftOut: string[];
  cut?: TextCut;
}

/** The first `length` characters of the text, never half of a surrogate pair. */
function head(text: string, length: number): string {
  const end = Math.min(length, text.length);
  const code = text.charCodeAt(end - 1);
  return text.slice(0, code >= 0xd800 && code <= 0xdbff ? end - 1 : end);
}

/** The thread with the cut's answer shortened and marked broken off. */
export function withCut(thread: AiThread, cut: TextCut): AiThread {
  const messages = thread.messages.map((message): AiMessage =>
    message.id === cut.messageId && message.content.length > cut.length
      ? { ...message, content: head(message.content, cut.length), incomplete: true }
      : message,
  );
  return { ...thread, messages };
}

/** Whether the cut's answer is longer again than the cut (it streamed on). */
export function outgrows(threads: AiThread[], cut: TextCut): boolean {
  const thread = threads.find((each) => each.id === cut.threadId);
  const message = thread?.messages.find((each) => each.id === cut.messageId);
  return message !== undefined && message.content.length > cut.length;
}

/** The selection as the fit would store it. */
export function fitted(selection: StoredSelection, fit: StorageFit): StoredSelection {
  if (fit.leftOut.length === 0 && fit.cut === undefined) return selection;
  const leftOut = new Set(fit.leftOut);
  const { cut } = fit;
  const threads = selection.threads
    .filter((thread) => !leftOut.has(thread.id))
    .map((thread) =>
      cut !== undefined && thread.id === cut.threadId ? withCut(thread, cut) : thread,
    );
  return { threads, active: selection.active };
}

/**
 * The next cut to try: the given one halved, or half of the longest answer among the threads
 * written; undefined once no answer can be cut shorter.
 */
export function nextCut(
  threads: AiThread[],
  written: ReadonlySet<string>,
  previous: TextCut | undefined,
): TextCut | undefined {
  if (previous !== undefined) {
    const length = Math.floor(previous.length / 2);
    return length > 0 ? { ...previous, length } : undefined;
  }
  let longest: TextCut | undefined;
  for (const thread of threads) {
    if (!written.has(thread.id)) continue;
    for (const message of thread.messages) {
      if (message.role !== "assistant" || message.content.length <= (longest?.length ?? 1)) {
        continue;
      }
      longest = { threadId: thread.id, messageId: message.id, length: message.content.length };
    }
  }
  return longest === undefined ? undefined : nextCut(threads, written, longest);
}
