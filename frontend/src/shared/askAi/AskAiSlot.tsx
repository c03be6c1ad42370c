import { createContext, useContext, type ComponentType } from "react";

// A place beside a thing on screen for the assistant's "Ask AI" actions. The views that offer it
// know no assistant: the program fills the place where it composes the two.

export interface AskAiTarget {
  /** e.g. "table:patients". */
  id: string;
  kind: "table";
  summary: string;
  payload: Record<string, unknown>;
}

export interface AskAiActionsProps {
  target: AskAiTarget;
  variant?: "menu-item" | "button";
}

const AskAiContext = createContext<ComponentType<AskAiActionsProps> | null>(null);

/** Hands the views below it the component that shows the actions. */
export const AskAiProvider = AskAiContext.Provider;

/** The actions for `target`; nothing where no assistant is composed in. */
export function AskAiSlot(props: AskAiActionsProps) {
  const Actions = useContext(AskAiContext);
  return Actions === null ? null : <Actions {...props} />;
}
