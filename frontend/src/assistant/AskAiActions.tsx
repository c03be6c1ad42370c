import { MessageSquare, Sparkles } from "lucide-react";
import type { ReactElement } from "react";
import { Button, cn, Tooltip } from "../kit/index.ts";
import type { AskAiActionsProps, AskAiTarget } from "../shared/askAi/AskAiSlot.tsx";
import { useSelectionStore } from "../shared/selection/selectionStore.ts";
import { useCopilotUiStore } from "./copilot/copilotUiStore.ts";

// Small buttons beside a thing on screen that pin it for the assistant and open the copilot.

const NOUNS: Record<AskAiTarget["kind"], string> = { table: "table" };

interface AskAiAction {
  label: string;
  tooltip: string;
  icon: ReactElement;
  run: () => void;
}

function actionsFor(target: AskAiTarget): AskAiAction[] {
  const noun = NOUNS[target.kind];
  const pin = () =>
    useSelectionStore.getState().addPin({
      id: target.id,
      kind: target.kind,
      summary: target.summary,
      fullPayload: target.payload,
    });
  return [
    {
      label: "Ask",
      tooltip: `Ask AI about ${target.summary}`,
      icon: <MessageSquare aria-hidden="true" />,
      run: () => {
        pin();
        useCopilotUiStore.getState().openCopilot();
      },
    },
    {
      label: "Explain",
      tooltip: `Explain this ${noun}`,
      icon: <Sparkles aria-hidden="true" />,
      run: () => {
        pin();
        useCopilotUiStore
          .getState()
          .openWithSeed({ prompt: `Explain this ${noun}: ${target.summary}`, mode: "explain" });
      },
    },
  ];
}

/** "Ask" and "Explain" for one item: each pins it and opens the copilot. */
export function AskAiActions({ target, variant = "button" }: AskAiActionsProps) {
  return (
    <div
      role="group"
      aria-label="Ask AI"
      className={cn("flex items-center gap-1", variant === "menu-item" && "mb-3")}
    >
      {actionsFor(target).map((action) => (
        <Tooltip key={action.label} content={action.tooltip}>
          <Button
            variant={variant === "menu-item" ? "ghost" : "secondary"}
            size="sm"
            title=""
            aria-label={action.tooltip}
            leftIcon={action.icon}
            onClick={(event) => {
              event.stopPropagation();
              action.run();
            }}
          >
            {action.label}
          </Button>
        </Tooltip>
      ))}
    </div>
  );
}
