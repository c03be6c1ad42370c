import { recordCorvaneAutomationRun } from "../../shared/valueHistory/corvaneValueHistory.ts";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { aiClients } from "../transport/assistantCalls.ts";
import { createAiStore } from "./createAiStore.ts";
import {
  PAGE_STORE_NAMESPACE,
  STORE_BEGIN_MARK,
  STORE_READY_MARK,
  STORE_ROWS_MARK,
} from "./pageStore.ts";

// Where the page's entry asked for the rows ahead, that was the store's begin.
if (performance.getEntriesByName?.(STORE_BEGIN_MARK).length === 0) {
  performance.mark?.(STORE_BEGIN_MARK);
}

/** The page's one assistant thread store. */
export const useAiStore = createAiStore({
  product: "Corvane",
  clients: aiClients,
  storageNamespace: PAGE_STORE_NAMESPACE,
  onCreateThread: () => useSelectionStore.getState().clearPins(),
  onGovernedRunCompleted: () => recordCorvaneAutomationRun("passed"),
  onRowsArrived: () => performance.mark?.(STORE_ROWS_MARK),
});

void useAiStore.threadStorage.hydrated.then(() => performance.mark?.(STORE_READY_MARK));
