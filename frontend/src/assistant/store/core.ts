import type { StoreApi } from "zustand";
import type { AgentRequest, AiContext, AiMessage, AiThread } from "../types.ts";
import type { StoreClock } from "./clock.ts";
import type { StartingThreads } from "./load.ts";
import { errorMessage, newThread, userMessage, withMessage, withUserMessage } from "./messages.ts";
import { createThreadPersistence, type ThreadStorage } from "./persistence.ts";
import { keepsNothing, newestFirst, pruneThreads, WIDEST_HISTORY_POLICY } from "./policy.ts";
import type { Redactor } from "./redact.ts";
import type { JsonStorage, StoreKeys } from "./storage.ts";
import { readBackgroundRecord } from "./storedThreads.ts";
import type { ThreadDatabase } from "./threadDatabase.ts";
import { createStreamingWrites } from "./streamingWrites.ts";
import type { StoredSelection } from "./threadWriter.ts";
import type {
  AgentOptions,
  AiStoreOptions,
  AiStoreState,
  BackgroundRecord,
  GovernedExecution,
} from "./types.ts";

// What every flow of the store shares: writes into a thread by id, persisting, the background
// record, agent requests and the governed-run hook. The threads go to their database, the
// background record to local storage.

export interface StoreCore {
  clock: StoreClock;
  clients: AiStoreOptions["clients"];
  get: StoreApi<AiStoreState>["getState"];
  set: StoreApi<AiStoreState>["setState"];
  /** The active thread's id; a new thread when the active id names none. */
  ensureActiveThread: () => string;
  /** Changes the thread of that id, when it still exists; answers whether it did. */
  updateThread: (threadId: string, change: (thread: AiThread) => AiThread) => boolean;
  putMessage: (threadId: string, message: AiMessage) => void;
  addUserMessage: (threadId: string, text: string) => void;
  appendError: (threadId: string, error: string) => void;
  /** Writes the threads the policy keeps; the named thread stays the stored active one. */
  persist: (activeId: string) => void;
  /** As `persist`, for an answer while it streams: at most one write per second. */
  persistStreaming: (activeId: string) => void;
  /** From now on the store's own policy decides what is persisted. */
  applyPolicy: () => void;
  /** The threads to start with, the stored ones once read, and the database's progress. */
  starting: StartingThreads;
  threadStorage: ThreadStorage;
  isHydrated: () => boolean;
  readRecord: () => BackgroundRecord | undefined;
  writeRecord: (record: BackgroundRecord) => void;
  removeRecord: () => void;
  removeThreadKeys: () => void;
  agentRequest: (
    prompt: string,
    context: AiContext,
    options: AgentOptions,
    planOnly?: boolean,
  ) => AgentRequest;
  governedRun: (execution: GovernedExecution, status: string, approvedPlan?: string[]) => void;
  redactor: Redactor;
}

interface CoreParts {
  options: AiStoreOptions & { onRowsArrived?: () => void };
  clock: StoreClock;
  storage: JsonStorage;
  database: ThreadDatabase;
  keys: StoreKeys;
  redactor: Redactor;
  get: StoreApi<AiStoreState>["getState"];
  set: StoreApi<AiStoreState>["setState"];
}

export function createStoreCore(parts: CoreParts): StoreCore {
  const { options, clock, storage, keys, redactor, get, set } = parts;
  let policyApplied = false;

  const updateThread = (threadId: string, change: (thread: AiThread) => AiThread) => {
    const thread = get().threads[threadId];
    if (thread === undefined) return false;
    set((state) => ({ threads: { ...state.threads, [threadId]: change(thread) } }));
    return true;
  };

  /** The threads the policy keeps, newest first, and the one stored as active. */
  const select = (activeId: string): StoredSelection => {
    const policy = policyApplied ? get().historyPolicy : WIDEST_HISTORY_POLICY;
    if (keepsNothing(policy)) return { threads: [], active: null };
    const kept = newestFirst(Object.values(pruneThreads(get().threads, policy, clock.nowMs())));
    const active = kept.some((thread) => thread.id === activeId) ? activeId : kept[0]?.id;
    return { threads: kept, active: active ?? null };
  };

  const persistence = createThreadPersistence({
    database: parts.database,
    legacy: storage,
    keys,
    clock,
    get,
    set,
    select,
    // Each thread's text is made again only when that thread changed.
    threadJson: (thread) => redactor.threadJson(thread),
    storedJson: (thread, json) => redactor.stored(thread, json),
    onRowsArrived: options.onRowsArrived,
    appliedPolicy: () => (policyApplied ? get().historyPolicy : null),
  });

  const streamingWrites = createStreamingWrites(persistence.persist);

  const ensureActiveThread = () => {
    const { activeThreadId, threads } = get();
    if (threads[activeThreadId] !== undefined) return activeThreadId;
    const thread = newThread(clock, "ask");
    set((state) => ({
      threads: { ...state.threads, [thread.id]: thread },
      activeThreadId: thread.id,
    }));
    return thread.id;
  };

  return {
    clock,
    ensureActiveThread,
    clients: options.clients,
    get,
    set,
    redactor,
    updateThread,
    putMessage: (threadId, message) =>
      void updateThread(threadId, (thread) => withMessage(thread, message, clock.iso())),
    addUserMessage: (threadId, text) =>
      void updateThread(threadId, (thread) =>
        withUserMessage(thread, userMessage(clock, text), clock.iso()),
      ),
    appendError: (threadId, error) =>
      void updateThread(threadId, (thread) =>
        withMessage(thread, errorMessage(clock, error), clock.iso()),
      ),
    persist: streamingWrites.now,
    persistStreaming: streamingWrites.soon,
    applyPolicy: () => {
      policyApplied = true;
    },
    starting: persistence.starting,
    threadStorage: persistence.storage,
    isHydrated: persistence.isHydrated,
    readRecord: () => readBackgroundRecord(storage.read(keys.background), clock.messageId),
    writeRecord: (record) =>
      storage.write(keys.background, {
        ...record,
        ...(record.approvedPlan ? { approvedPlan: redactor.plan(record.approvedPlan) } : {}),
      }),
    removeRecord: () => storage.remove(keys.background),
    removeThreadKeys: persistence.clear,
    agentRequest: (prompt, context, agentOptions, planOnly = false) => {
      const request: AgentRequest = { product: options.product, prompt, context };
      if (planOnly) request.planOnly = true;
      if (agentOptions.approvedPlan !== undefined) {
        request.approvedPlan = [...agentOptions.approvedPlan];
      }
      const seedTarget = agentOptions.seedTarget;
      if (seedTarget !== undefined) {
        if (typeof seedTarget.connectionString === "string") {
          redactor.remember(seedTarget.connectionString);
        }
        request.seedTarget = seedTarget;
      }
      return request;
    },
    governedRun: (execution, status, approvedPlan) => {
      if (status !== "Success" || approvedPlan === undefined || approvedPlan.length === 0) return;
      try {
        const answer = options.onGovernedRunCompleted({ execution });
        if (answer instanceof Promise) answer.catch(() => undefined);
      } catch {
        // A failing receipt never disturbs the run.
      }
    },
  };
}
