import { FAILURE_RUN_STATUSES, type AgentStep, type AiContext } from "../types.ts";
import { callSafely, envelopeMessage, failureText, readRunAnswer, succeeded } from "./answers.ts";
import type { StoreCore } from "./core.ts";
import { agentMessage, type AgentOutcome } from "./messages.ts";
import {
  hasRefusedCall,
  outcomeOf,
  readRunEvents,
  RUN_FAILED,
  type RunProgress,
} from "./runEvents.ts";
import { StreamIdleError } from "../transport/idleLimit.ts";
import type { AgentOptions } from "./types.ts";

// An agent run attached to the panel: streamed, asked once more as a plain request when the
// stream failed or gave no outcome before any step. Once a step has run, or the stream went
// silent past its idle limit, the run is never sent again: its steps may have written.

export const AGENT_NOT_STARTED = "The agent could not start.";
export const RUN_ENDED_EARLY = "The agent run ended early.";

export function resetPlan(core: StoreCore) {
  core.set({ planning: false, planPreview: "", pendingPlan: null });
}

function endedError(outcome: AgentOutcome): string | null {
  return FAILURE_RUN_STATUSES.includes(outcome.status) ? RUN_ENDED_EARLY : null;
}

export async function submitAgent(
  core: StoreCore,
  prompt: string,
  context: AiContext,
  options: AgentOptions = {},
) {
  resetPlan(core);
  const threadId = core.ensureActiveThread();
  core.addUserMessage(threadId, prompt);
  core.persistStreaming(threadId);
  core.set({ streaming: true, lastError: null });
  const request = core.agentRequest(prompt, context, options);
  const approvedPlan = options.approvedPlan;
  const id = core.clock.messageId();
  const timestamp = core.clock.iso();
  const progress: RunProgress = { steps: [], text: "" };
  const write = () => {
    core.putMessage(
      threadId,
      agentMessage({ id, timestamp, ...progress, approvedPlan, incomplete: true }),
    );
    core.persistStreaming(threadId);
  };

  const finishWith = (outcome: AgentOutcome, steps: AgentStep[]) => {
    core.persist(threadId);
    // A run whose step the Bridge refused did not do what was approved: no receipt.
    if (!hasRefusedCall(steps)) core.governedRun("attached", outcome.status, approvedPlan);
    core.set({ streaming: false, lastError: endedError(outcome) });
  };

  let failure: string | undefined;
  // A stream gone silent may be in the middle of a step that writes: it is not sent again.
  let silent = false;
  try {
    await readRunEvents(core.clients.agentStream(request), progress, write);
    failure = progress.error;
  } catch (reason) {
    failure = failureText(reason, RUN_FAILED);
    silent = reason instanceof StreamIdleError;
  }
  if (failure === undefined && progress.outcome === undefined && progress.steps.length > 0) {
    failure = RUN_ENDED_EARLY;
  }
  if (failure !== undefined && (progress.steps.length > 0 || silent)) {
    // The steps stay, marked as not whole, and the failure is said under them.
    core.appendError(threadId, failure);
    core.persist(threadId);
    core.set({ streaming: false, lastError: failure });
    return;
  }
  if (failure === undefined && progress.outcome !== undefined) {
    finishWith(progress.outcome, progress.steps);
    return;
  }

  const result = await callSafely(() => core.clients.runAgent(request));
  if (!succeeded(result)) {
    const error = envelopeMessage(result, AGENT_NOT_STARTED);
    core.appendError(threadId, error);
    core.persist(threadId);
    core.set({ streaming: false, lastError: error });
    return;
  }
  const answer = readRunAnswer(result);
  const outcome = outcomeOf(answer.status, answer.finalAnswer);
  const steps = answer.steps ?? [];
  core.putMessage(threadId, agentMessage({ id, timestamp, steps, outcome, approvedPlan }));
  finishWith(outcome, steps);
}
