import { resolveBridgeBase } from "../bridge/base.ts";
import { aiSettingsClient } from "../shared/ai/aiSettingsClient.ts";
import { currentAiContext } from "./context/aiContext.ts";
import { copilotHostLoadedAt } from "./host/copilotHostSlot.tsx";
import { createAiStore } from "./store/createAiStore.ts";
import { useAiStore } from "./store/useAiStore.ts";
import { aiClients } from "./transport/assistantCalls.ts";

// What whole-program tests and benchmarks reach from page script. Installed only while the page
// is driven by WebDriver, which the host allows only in its automation mode.

declare global {
  interface Window {
    __corvaneAssistant?: typeof handle;
  }
}

const handle = {
  store: useAiStore,
  context: currentAiContext,
  settings: aiSettingsClient,
  bridgeBase: resolveBridgeBase,
  copilotHostLoadedAt,
  /** A second store on the real clients, reading and writing under `namespace`. */
  createStore: (namespace: string) =>
    createAiStore({
      product: "Corvane",
      clients: aiClients,
      storageNamespace: namespace,
      onCreateThread: () => {},
      onGovernedRunCompleted: () => {},
    }),
};

/** Installed once the page's store holds its stored threads. */
export function installAssistantTestHandle(): void {
  void useAiStore.threadStorage.hydrated.then(() => {
    window.__corvaneAssistant = handle;
  });
}
