import type { AiContext, AiMessage, ChatRequest } from "../types.ts";
import { failureText } from "./answers.ts";
import type { StoreCore } from "./core.ts";

// A chat answer streamed into the thread where it was asked. The question is stored when it is
// sent and the answer as it streams, marked incomplete until its closing event, so a window
// closed meanwhile keeps both; on a failure (also a stream gone silent past the transport's idle
// limit) the partial answer keeps the mark and an error message follows it.

export const CHAT_FAILED = "The assistant could not answer.";
/** A stream that ended without its closing event: the answer is not whole. */
export const CHAT_CUT_OFF = "The answer broke off before it was complete.";

function chatRequest(core: StoreCore, threadId: string, context: AiContext): ChatRequest {
  const thread = core.get().threads[threadId];
  return {
    messages: (thread?.messages ?? []).map((message) => ({
      role: message.role,
      content: message.content,
    })),
    context,
    posture: thread?.mode === "explain" ? "explain" : "ask",
  };
}

export async function submitChat(core: StoreCore, text: string, context: AiContext) {
  const threadId = core.ensureActiveThread();
  core.addUserMessage(threadId, text);
  core.persistStreaming(threadId);
  core.set({ streaming: true, lastError: null });
  const answer: AiMessage = {
    id: core.clock.messageId(),
    role: "assistant",
    content: "",
    timestamp: core.clock.iso(),
    incomplete: true,
  };
  const write = () => {
    core.putMessage(threadId, { ...answer });
    core.persistStreaming(threadId);
  };
  let finished = false;
  try {
    for await (const event of core.clients.chatStream(chatRequest(core, threadId, context))) {
      if (event.error !== undefined) throw new Error(failureText(event.error, CHAT_FAILED));
      if (typeof event.delta === "string") {
        answer.content += event.delta;
        write();
      }
      if (event.done === true) {
        if (typeof event.tokensUsed === "number" && event.tokensUsed > 0) {
          answer.tokensUsed = event.tokensUsed;
        }
        finished = true;
        break;
      }
    }
    if (!finished) throw new Error(CHAT_CUT_OFF);
  } catch (reason) {
    const error = failureText(reason, CHAT_FAILED);
    core.set({ streaming: false, lastError: error });
    core.appendError(threadId, error);
    core.persist(threadId);
    return;
  }
  delete answer.incomplete;
  core.putMessage(threadId, { ...answer });
  core.persist(threadId);
  core.set({ streaming: false });
}
