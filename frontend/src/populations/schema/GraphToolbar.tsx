import { Panel, useReactFlow } from "@xyflow/react";
import { Search } from "lucide-react";
import { useState } from "react";

import { Button, Icon, Input } from "../../kit/index.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { FIT_VIEW_OPTIONS } from "./fitView.ts";

export const COPY_FAILED_TEXT = "Could not copy the diagram.";

const TOOL_BUTTON = { variant: "secondary", size: "sm", className: "bg-surface-raised" } as const;

/** The graph's top-left panel: table search, fitting, and the Mermaid export when there is one. */
export function GraphToolbar({
  search,
  onSearchChange,
  mermaidDiagram,
}: {
  search: string;
  onSearchChange: (search: string) => void;
  mermaidDiagram?: string;
}) {
  const { fitView } = useReactFlow();
  const [copyFailed, setCopyFailed] = useState(false);

  const exportMermaid = async (diagram: string) => {
    setCopyFailed(false);
    try {
      await navigator.clipboard.writeText(diagram);
    } catch {
      setCopyFailed(true);
    }
  };

  return (
    <Panel position="top-left" className="flex flex-col gap-1.5">
      <div className="flex items-center gap-2">
        <div className="w-56">
          <Input
            inputSize="sm"
            type="search"
            aria-label="Search tables"
            placeholder="Search tables..."
            value={search}
            onChange={(event) => onSearchChange(event.target.value)}
            leftIcon={<Icon icon={Search} size="sm" />}
            className="bg-surface-raised"
          />
        </div>
        <Button {...TOOL_BUTTON} onClick={() => void fitView(FIT_VIEW_OPTIONS)}>
          Fit view
        </Button>
        {mermaidDiagram && (
          <Button {...TOOL_BUTTON} onClick={() => void exportMermaid(mermaidDiagram)}>
            Export Mermaid
          </Button>
        )}
      </div>
      <MessageLine
        message={copyFailed ? COPY_FAILED_TEXT : null}
        className="text-desktop-xs text-status-error"
      />
    </Panel>
  );
}
