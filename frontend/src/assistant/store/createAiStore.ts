import { create } from "zustand";
import { resetPlan, submitAgent } from "./agent.ts";
import { createBackgroundRuns } from "./background.ts";
import { submitChat } from "./chat.ts";
import { createClock } from "./clock.ts";
import { createStoreCore } from "./core.ts";
import { localThreadDatabase } from "./localThreadDatabase.ts";
import type { ThreadStorage } from "./persistence.ts";
import { submitPlan } from "./plan.ts";
import { DEFAULT_HISTORY_POLICY } from "./policy.ts";
import { createRedactor } from "./redact.ts";
import { jsonStorage, resolveStorage, storeKeys } from "./storage.ts";
import { indexedThreadDatabase, type ThreadDatabase } from "./threadDatabase.ts";
import { createThreadActions } from "./threadActions.ts";
import { withFallback } from "./fallbackThreadDatabase.ts";
import type { AiStore, AiStoreOptions, AiStoreState } from "./types.ts";

export interface ThreadStoreOptions extends AiStoreOptions {
  /**
   * The engine's IndexedDB under the namespace by default; local storage where it has none or
   * cannot open it.
   */
  threadDatabase?: ThreadDatabase;
  /** The engine's IndexedDB by default. */
  indexedDB?: IDBFactory;
  /** Hears that the stored rows arrived, before they are read into threads. */
  onRowsArrived?: () => void;
}

/** The store, and where its threads are kept. */
export type AiThreadStore = AiStore & { threadStorage: ThreadStorage };

/** One assistant thread store; its threads are read from their database once. */
export function createAiStore(options: ThreadStoreOptions): AiThreadStore {
  const clock = createClock(options.now ?? Date.now, options.random ?? Math.random);
  const local = resolveStorage(options.storage);
  const storage = jsonStorage(local);
  const keys = storeKeys(options.storageNamespace);
  const inLocalStorage = () => localThreadDatabase(local, keys);
  const indexed = indexedThreadDatabase(
    options.storageNamespace,
    "indexedDB" in options ? options.indexedDB : globalThis.indexedDB,
  );
  const database =
    options.threadDatabase ??
    (indexed === null ? inLocalStorage() : withFallback(indexed, inLocalStorage));
  let threadStorage: ThreadStorage | undefined;

  const store = create<AiStoreState>()((set, get) => {
    const core = createStoreCore({
      options,
      clock,
      storage,
      database,
      keys,
      redactor: createRedactor(),
      get,
      set,
    });
    threadStorage = core.threadStorage;
    const background = createBackgroundRuns(core);
    return {
      ...core.starting,
      streaming: false,
      lastError: null,
      planning: false,
      planPreview: "",
      pendingPlan: null,
      historyPolicy: { ...DEFAULT_HISTORY_POLICY },
      backgroundRun: null,
      backgroundNotice: null,
      submit: (text, context) => submitChat(core, text, context),
      submitPlan: (prompt, context) => submitPlan(core, prompt, context),
      clearPlan: () => resetPlan(core),
      submitAgent: (prompt, context, agentOptions) =>
        submitAgent(core, prompt, context, agentOptions),
      submitAgentBackground: background.submit,
      // A stored run is picked up only once its thread can be among the stored ones.
      resumeBackgroundRun: () =>
        core.isHydrated()
          ? background.resume()
          : core.threadStorage.hydrated.then(background.resume),
      ...createThreadActions(core, options),
    };
  });
  return Object.assign(store, { threadStorage: threadStorage as ThreadStorage });
}
