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

/** Slot for the assistant's "Ask AI" actions about a thing on screen; empty until it lands. */
export function AskAiActions(_props: AskAiActionsProps) {
  return null;
}
