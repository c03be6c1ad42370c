import { create } from "zustand";
import { resetPlan, submitAgent } from "./agent.ts";
import { createBackgroundRuns } from "./background.ts";
import { submitChat } from "./chat.ts";
import { createClock } from "./clock.ts";
import { createStoreCore } from "./core.ts";
import { loadThreads } from "./load.ts";
import { submitPlan } from "./plan.ts";
import { DEFAULT_HISTORY_POLICY } from "./policy.ts";
import { createRedactor } from "./redact.ts";
import { jsonStorage, storeKeys } from "./storage.ts";
import { createThreadActions } from "./threadActions.ts";
import type { AiStore, AiStoreOptions, AiStoreState } from "./types.ts";

/** One assistant thread store, loaded from storage once. */
export function createAiStore(options: AiStoreOptions): AiStore {
  const clock = createClock(options.now ?? Date.now, options.random ?? Math.random);
  const storage = jsonStorage(options.storage);
  const keys = storeKeys(options.storageNamespace);

  return create<AiStoreState>()((set, get) => {
    const core = createStoreCore({
      options,
      clock,
      storage,
      keys,
      redactor: createRedactor(),
      get,
      set,
    });
    const background = createBackgroundRuns(core);
    return {
      ...loadThreads(storage, keys, clock),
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
      resumeBackgroundRun: background.resume,
      ...createThreadActions(core, options),
    };
  });
}
