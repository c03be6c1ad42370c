import type { ReactNode } from "react";
import { AskAiActions } from "../assistant/AskAiActions.tsx";
import { AskAiProvider } from "../shared/askAi/AskAiSlot.tsx";

/** Fills the places that one feature's views leave for another's. */
export function FeatureSlots({ children }: { children?: ReactNode }) {
  return <AskAiProvider value={AskAiActions}>{children}</AskAiProvider>;
}
