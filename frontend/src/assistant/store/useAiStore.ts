import { recordCorvaneAutomationRun } from "../../shared/valueHistory/corvaneValueHistory.ts";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { aiClients } from "../transport/assistantCalls.ts";
import { createAiStore } from "./createAiStore.ts";

// The store's start on the page's timeline: made (its rows asked for), its rows arrived, and
// ready, once it holds its stored threads.
export const STORE_BEGIN_MARK = "assistant-store-begin";
export const STORE_ROWS_MARK = "assistant-store-rows";
export const STORE_READY_MARK = "assistant-store-ready";

performance.mark?.(STORE_BEGIN_MARK);

/** The page's one assistant thread store. */
export const useAiStore = createAiStore({
  product: "Corvane",
  clients: aiClients,
  storageNamespace: "aldrem-corvane-ai",
  onCreateThread: () => useSelectionStore.getState().clearPins(),
  onGovernedRunCompleted: () => recordCorvaneAutomationRun("passed"),
  onRowsArrived: () => performance.mark?.(STORE_ROWS_MARK),
});

void useAiStore.threadStorage.hydrated.then(() => performance.mark?.(STORE_READY_MARK));
