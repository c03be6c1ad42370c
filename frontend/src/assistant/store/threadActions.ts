import type { HistoryPolicy, VantryPosture } from "../types.ts";
import type { StoreCore } from "./core.ts";
import { newThread } from "./messages.ts";
import { keepsNothing, newestFirst, pruneThreads } from "./policy.ts";
import { NEW_THREAD_TITLE } from "./title.ts";
import type { AiStoreActions, AiStoreOptions, HistoryExport } from "./types.ts";

// Creating, switching, archiving and emptying threads, the history policy and the export.

const PHI_WARNING =
  "This export can contain PHI and message content. Store and share it according to your organization policy.";

type ThreadActions = Pick<
  AiStoreActions,
  | "createThread"
  | "switchThread"
  | "archiveThread"
  | "unarchiveThread"
  | "setMode"
  | "getActiveThread"
  | "clearCurrent"
  | "setHistoryPolicy"
  | "clearAllHistory"
  | "exportHistory"
  | "dismissBackgroundNotice"
>;

export function createThreadActions(core: StoreCore, options: AiStoreOptions): ThreadActions {
  const { clock, get, set } = core;
  const activeMode = (): VantryPosture => get().threads[get().activeThreadId]?.mode ?? "ask";
  const persistActive = () => core.persist(get().activeThreadId);

  /** Makes a new thread the only one or the active one. */
  const addThread = (mode: VantryPosture, replaceAll = false) => {
    const thread = newThread(clock, mode);
    set((state) => ({
      threads: replaceAll ? { [thread.id]: thread } : { ...state.threads, [thread.id]: thread },
      activeThreadId: thread.id,
    }));
    return thread.id;
  };

  const touch = (threadId: string, archived: boolean) =>
    core.updateThread(threadId, (thread) => ({ ...thread, archived, updatedAt: clock.iso() }));

  return {
    createThread: () => {
      const id = addThread(activeMode());
      try {
        options.onCreateThread();
      } catch {
        // Clearing the pins is a courtesy; the thread stands.
      }
      set({ lastError: null });
      persistActive();
      return id;
    },
    switchThread: (threadId) => {
      if (get().threads[threadId] === undefined) return;
      set({ activeThreadId: threadId, lastError: null });
      persistActive();
    },
    archiveThread: (threadId) => {
      if (!touch(threadId, true)) return;
      if (get().activeThreadId === threadId) {
        const next = newestFirst(Object.values(get().threads)).find((thread) => !thread.archived);
        if (next) set({ activeThreadId: next.id });
        else addThread("ask");
      }
      persistActive();
    },
    unarchiveThread: (threadId) => {
      if (touch(threadId, false)) persistActive();
    },
    setMode: (mode) => {
      core.updateThread(get().activeThreadId, (thread) => ({ ...thread, mode }));
    },
    getActiveThread: () => get().threads[get().activeThreadId] ?? newThread(clock, "ask"),
    clearCurrent: () => {
      core.updateThread(get().activeThreadId, (thread) => ({
        ...thread,
        messages: [],
        title: NEW_THREAD_TITLE,
        updatedAt: clock.iso(),
      }));
      set({ lastError: null });
      persistActive();
    },
    setHistoryPolicy: (policy: HistoryPolicy) => {
      const mode = activeMode();
      const kept = keepsNothing(policy)
        ? get().threads
        : pruneThreads(get().threads, policy, clock.nowMs());
      const newest = newestFirst(Object.values(kept))[0];
      const active = kept[get().activeThreadId] ? get().activeThreadId : newest?.id;
      set({ threads: kept, historyPolicy: { ...policy } });
      if (active === undefined) addThread(mode, true);
      else set({ activeThreadId: active });
      core.applyPolicy();
      persistActive();
    },
    clearAllHistory: () => {
      if (get().backgroundRun !== null || core.readRecord() !== undefined) return false;
      addThread(activeMode(), true);
      core.removeThreadKeys();
      persistActive();
      set({ lastError: null, backgroundRun: null, backgroundNotice: null });
      return true;
    },
    exportHistory: (): HistoryExport => ({
      exportVersion: 1,
      exportedAt: clock.iso(),
      product: options.product,
      scope: "device-product",
      phiWarning: PHI_WARNING,
      policy: { ...get().historyPolicy },
      threads: newestFirst(Object.values(get().threads)).map(core.redactor.thread),
    }),
    dismissBackgroundNotice: () => set({ backgroundNotice: null }),
  };
}
