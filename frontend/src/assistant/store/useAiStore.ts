import { recordCorvaneAutomationRun } from "../../shared/valueHistory/corvaneValueHistory.ts";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { aiClients } from "../transport/assistantCalls.ts";
import { createAiStore } from "./createAiStore.ts";

/** The page's one assistant thread store. */
export const useAiStore = createAiStore({
  product: "Corvane",
  clients: aiClients,
  storageNamespace: "aldrem-corvane-ai",
  onCreateThread: () => useSelectionStore.getState().clearPins(),
  onGovernedRunCompleted: () => recordCorvaneAutomationRun("passed"),
});

/** Marked on the page's timeline once the store holds its stored threads. */
export const STORE_READY_MARK = "assistant-store-ready";
void useAiStore.threadStorage.hydrated.then(() => performance.mark?.(STORE_READY_MARK));
