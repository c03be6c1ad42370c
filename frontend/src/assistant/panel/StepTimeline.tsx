import { ChevronDown, ChevronRight } from "lucide-react";
import { useState } from "react";

import { Badge, type BadgeVariant } from "../../kit/Badge.tsx";
import { Icon } from "../../kit/Icon.tsx";
import type { RunStatusView } from "../host/runNotice.ts";
import type { TranscriptLine } from "../transcript/projectAgentTranscript.ts";
import { VerificationCard } from "./VerificationCard.tsx";

const STATUS_VARIANT: Record<string, BadgeVariant> = {
  succeeded: "success",
  refused: "warning",
  failed: "danger",
};

const RUN_STATUS: Record<RunStatusView, { text: string; warning: boolean }> = {
  completed: { text: "Run complete", warning: false },
  "max-steps": { text: "Reached the step limit — ask to continue.", warning: true },
  failed: { text: "The run stopped early. Showing partial results.", warning: true },
};

function StepRow({ line }: { line: TranscriptLine }) {
  const [open, setOpen] = useState(false);
  return (
    <li className="flex flex-col gap-1">
      <div className="flex items-center gap-2 text-desktop-xs">
        <button
          type="button"
          aria-expanded={open}
          aria-label={`${open ? "Collapse" : "Expand"} ${line.tool}`}
          className="text-text-tertiary hover:text-text-primary"
          onClick={() => setOpen((value) => !value)}
        >
          <Icon icon={open ? ChevronDown : ChevronRight} size="sm" />
        </button>
        <span className="font-mono text-text-primary">{line.tool}</span>
        <span className="min-w-0 flex-1 truncate text-text-secondary">
          {`${line.argsSummary} → ${line.resultSummary}`}
        </span>
        {line.executionStatus ? (
          <Badge size="sm" variant={STATUS_VARIANT[line.executionStatus]}>
            {line.executionStatus}
          </Badge>
        ) : null}
      </div>
      {open ? (
        <pre className="overflow-x-auto rounded-md bg-surface-input p-2 text-desktop-xs text-text-secondary">
          {line.detail}
        </pre>
      ) : null}
      {line.verification ? <VerificationCard verification={line.verification} /> : null}
    </li>
  );
}

export interface StepTimelineProps {
  steps?: readonly TranscriptLine[];
  runStatus?: RunStatusView;
}

/** A run that ended as a success while the Bridge refused one of its steps. */
export const REFUSED_RUN_TEXT = "A step was refused, so the run did not complete.";

function statusLine(steps: readonly TranscriptLine[], runStatus: RunStatusView | undefined) {
  if (runStatus === undefined) return undefined;
  const refused = steps.some((line) => line.executionStatus === "refused");
  return runStatus === "completed" && refused
    ? { text: REFUSED_RUN_TEXT, warning: true }
    : RUN_STATUS[runStatus];
}

/** The tool calls of an agent run, one row each, and how the run ended. */
export function StepTimeline({ steps = [], runStatus }: StepTimelineProps) {
  if (steps.length === 0 && runStatus === undefined) return null;
  const status = statusLine(steps, runStatus);
  return (
    <div className="flex flex-col gap-1">
      {steps.length > 0 ? (
        <ol aria-label="Steps" className="flex flex-col gap-1">
          {steps.map((line) => (
            <StepRow key={line.id} line={line} />
          ))}
        </ol>
      ) : null}
      {status ? (
        <p
          className={
            status.warning
              ? "text-desktop-xs text-status-warning"
              : "text-desktop-xs text-status-success"
          }
        >
          {status.text}
        </p>
      ) : null}
    </div>
  );
}
