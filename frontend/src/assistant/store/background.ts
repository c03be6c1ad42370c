import type { AgentStep, AiContext } from "../types.ts";
import {
  callSafely,
  envelopeMessage,
  errorCode,
  readRunAnswer,
  readRunId,
  succeeded,
  type RunAnswer,
} from "./answers.ts";
import { resetPlan } from "./agent.ts";
import type { StoreCore } from "./core.ts";
import { agentMessage, type AgentOutcome } from "./messages.ts";
import { outcomeOf, readRunEvents, type RunProgress } from "./runEvents.ts";
import type { AgentOptions, BackgroundRecord } from "./types.ts";

// Agent runs detached on the Bridge: started, followed, and picked up again after a reload from
// the record kept in storage.

export const BACKGROUND_BUSY = "A background run is already in progress. Wait for it to finish.";
export const BACKGROUND_NOT_STARTED = "The background run could not start.";
export const BACKGROUND_GONE = "This background run is no longer available on the Bridge.";

const OPEN_STATES = ["Running", "Paused"];

interface Ending {
  steps: AgentStep[];
  text?: string;
  outcome?: AgentOutcome;
  error?: string;
  notify: boolean;
}

export interface BackgroundRuns {
  submit: (prompt: string, context: AiContext, options?: AgentOptions) => Promise<void>;
  resume: () => Promise<void>;
}

export function createBackgroundRuns(core: StoreCore): BackgroundRuns {
  const governedRuns = new Set<string>();
  // Held while a start or a pick-up waits for the Bridge, so a second one cannot slip in.
  let busy = false;

  const isOpen = () => busy || core.get().backgroundRun !== null || core.readRecord() !== undefined;

  const writeMessage = (
    record: BackgroundRecord,
    progress: Omit<RunProgress, "error">,
    error?: string,
  ) => {
    const thread = core.get().threads[record.threadId];
    if (thread === undefined) return;
    const existing = thread.messages.find((message) => message.id === record.messageId);
    const message = agentMessage({
      id: record.messageId,
      timestamp: existing?.timestamp ?? core.clock.iso(),
      steps: progress.steps,
      outcome: progress.outcome,
      text: progress.text,
      approvedPlan: record.approvedPlan,
    });
    if (progress.outcome === undefined && error === undefined) message.background = true;
    if (error !== undefined) message.error = error;
    core.putMessage(record.threadId, message);
  };

  const finish = (record: BackgroundRecord, ending: Ending) => {
    let { outcome, error } = ending;
    if (error !== undefined && outcome === undefined && ending.steps.length > 0) {
      outcome = { status: "Error", finalAnswer: error };
      error = undefined;
    }
    writeMessage(record, { steps: ending.steps, text: ending.text ?? "", outcome }, error);
    if (outcome !== undefined && !governedRuns.has(record.runId)) {
      governedRuns.add(record.runId);
      core.governedRun("background", outcome.status, record.approvedPlan);
    }
    core.persist(core.get().activeThreadId);
    core.removeRecord();
    core.set(
      ending.notify
        ? {
            backgroundRun: null,
            backgroundNotice: {
              runId: record.runId,
              threadId: record.threadId,
              status: outcome?.status ?? "Error",
            },
          }
        : { backgroundRun: null },
    );
  };

  const finishGone = (record: BackgroundRecord, steps: AgentStep[]) =>
    finish(record, { steps, error: BACKGROUND_GONE, notify: false });

  /** Ends the run as the Bridge's run record says; answers false while it is still open. */
  const finishFromAnswer = (record: BackgroundRecord, answer: RunAnswer, steps: AgentStep[]) => {
    if (answer.state === undefined || OPEN_STATES.includes(answer.state)) return false;
    finish(record, {
      steps: answer.steps ?? steps,
      ...(answer.error !== undefined
        ? { error: answer.error }
        : { outcome: outcomeOf(answer.state, answer.finalAnswer) }),
      notify: true,
    });
    return true;
  };

  const follow = async (record: BackgroundRecord) => {
    const progress: RunProgress = { steps: [], text: "" };
    let done = false;
    try {
      done = await readRunEvents(core.clients.agentRunStream(record.runId), progress, () =>
        writeMessage(record, progress),
      );
    } catch {
      // The run's own record below says how it stands.
    }
    if (done) {
      finish(record, { ...progress, notify: true });
      return;
    }
    const result = await callSafely(() => core.clients.getAgentRun(record.runId));
    if (!succeeded(result) && errorCode(result) === "NOT_FOUND") {
      finishGone(record, progress.steps);
      return;
    }
    if (succeeded(result) && finishFromAnswer(record, readRunAnswer(result), progress.steps)) {
      return;
    }
    // Still open, or unknown for now: the stored record is picked up at the next mount.
    if (core.get().backgroundRun?.runId === record.runId) core.set({ backgroundRun: null });
  };

  const start = async (
    threadId: string,
    prompt: string,
    context: AiContext,
    options: AgentOptions,
  ) => {
    const request = core.agentRequest(prompt, context, options);
    const result = await callSafely(() => core.clients.startAgentRun(request));
    const runId = readRunId(result);
    if (!succeeded(result) || runId === undefined) {
      const error = envelopeMessage(result, BACKGROUND_NOT_STARTED);
      core.appendError(threadId, error);
      core.persist(core.get().activeThreadId);
      core.set({ lastError: error });
      return undefined;
    }
    const record: BackgroundRecord = { runId, threadId, messageId: core.clock.messageId() };
    if (options.approvedPlan !== undefined) record.approvedPlan = [...options.approvedPlan];
    writeMessage(record, { steps: [], text: "" });
    core.persist(core.get().activeThreadId);
    core.writeRecord(record);
    core.set({ backgroundRun: { runId, threadId, messageId: record.messageId } });
    return record;
  };

  const submit = async (prompt: string, context: AiContext, options: AgentOptions = {}) => {
    resetPlan(core);
    const threadId = core.ensureActiveThread();
    core.addUserMessage(threadId, prompt);
    core.set({ lastError: null });
    if (isOpen()) {
      core.appendError(threadId, BACKGROUND_BUSY);
      core.persist(core.get().activeThreadId);
      core.set({ lastError: BACKGROUND_BUSY });
      return;
    }
    busy = true;
    let record: BackgroundRecord | undefined;
    try {
      record = await start(threadId, prompt, context, options);
    } finally {
      busy = false;
    }
    if (record !== undefined) await follow(record);
  };

  const pickUp = async (record: BackgroundRecord) => {
    const read = await callSafely(() => core.clients.getAgentRun(record.runId));
    if (!succeeded(read)) {
      if (errorCode(read) === "NOT_FOUND") finishGone(record, []);
      return undefined;
    }
    let answer = readRunAnswer(read);
    if (answer.state === "Paused") {
      const resumed = await callSafely(() => core.clients.resumeAgentRun(record.runId));
      if (!succeeded(resumed)) return undefined;
      answer = readRunAnswer(resumed);
    }
    if (finishFromAnswer(record, answer, [])) return undefined;
    if (answer.state === undefined) return undefined;
    core.set({
      backgroundRun: {
        runId: record.runId,
        threadId: record.threadId,
        messageId: record.messageId,
      },
    });
    return record;
  };

  const resume = async () => {
    if (busy || core.get().backgroundRun !== null) return;
    const record = core.readRecord();
    if (record === undefined) return;
    if (core.get().threads[record.threadId] === undefined) {
      core.removeRecord();
      return;
    }
    busy = true;
    let followed: BackgroundRecord | undefined;
    try {
      followed = await pickUp(record);
    } finally {
      busy = false;
    }
    if (followed !== undefined) await follow(followed);
  };

  return { submit, resume };
}
