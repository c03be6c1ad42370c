import { X } from "lucide-react";
import { useState, type ReactNode } from "react";

import { Button } from "../../kit/Button.tsx";
import { Icon } from "../../kit/Icon.tsx";
import { Textarea } from "../../kit/Textarea.tsx";
import type { PlanEstimate } from "../host/estimate.ts";
import type { AutonomyVerdict } from "./postures.ts";
import { StreamedText } from "./StreamedText.tsx";

export interface PlanPreviewProps {
  planning: boolean;
  planPreview?: string;
  planningEstimate?: string;
  /** The proposed steps, once the plan is in. */
  plan?: readonly string[] | null;
  autonomyVerdict?: AutonomyVerdict;
  planDisclosureSlot?: ReactNode;
  planEstimateFor?: (steps: number) => PlanEstimate | undefined;
  onRun: (steps: string[]) => void;
  onRunInBackground?: (steps: string[]) => void;
  /** Whether a background run outlives this window (the Bridge runs as a service). */
  detached?: boolean;
  onCancel: () => void;
}

/** "Run in background" on a Bridge that outlives the window (one running as a service). */
const DETACHED_TOOLTIP =
  "Run detached on the Bridge — keep working; the reply lands in this thread";
/** On the program's own Bridge, which ends with the window. */
const UNTIL_CLOSE_TOOLTIP =
  "Run on the Bridge until Corvane closes — keep working; the reply lands in this thread";

/** The run posture's plan: asked for, then proposed for the user to edit and run. */
export function PlanPreview(props: PlanPreviewProps) {
  const { planning, planPreview, planningEstimate, onCancel } = props;
  if (!planning) return <PlanEditor {...props} />;
  return (
    <PlanArea
      actions={
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel
        </Button>
      }
    >
      <p className="text-desktop-sm text-text-primary">
        Planning…{planningEstimate ? ` ${planningEstimate}` : ""}
      </p>
      {planPreview ? (
        <StreamedText text={planPreview} className="text-desktop-xs text-text-secondary" />
      ) : null}
    </PlanArea>
  );
}

/**
 * The plan's place under the conversation: at most part of the panel, its content scrolling
 * while the buttons stay in view below it.
 */
function PlanArea({ children, actions }: { children: ReactNode; actions: ReactNode }) {
  return (
    <section
      aria-label="Plan"
      className="flex max-h-[60%] min-h-0 shrink-0 flex-col border-t border-border-default bg-surface-overlay/60"
    >
      <div className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3">{children}</div>
      <div className="flex shrink-0 flex-wrap gap-2 border-t border-border-default px-3 py-2">
        {actions}
      </div>
    </section>
  );
}

function PlanEditor(props: PlanPreviewProps) {
  const { autonomyVerdict, planDisclosureSlot, planEstimateFor } = props;
  const { onRun, onRunInBackground, onCancel } = props;
  const [steps, setSteps] = useState<string[]>(() => [...(props.plan ?? [])]);
  const toolsAllowed = autonomyVerdict?.toolsAllowed !== false;
  const estimate = planEstimateFor?.(steps.length);
  const offerBackground =
    toolsAllowed && estimate?.offerBackground === true && onRunInBackground !== undefined;
  const backgroundTooltip = props.detached === true ? DETACHED_TOOLTIP : UNTIL_CLOSE_TOOLTIP;

  const edit = (index: number, text: string) =>
    setSteps((current) => current.map((step, at) => (at === index ? text : step)));
  const remove = (index: number) => setSteps((current) => current.filter((_, at) => at !== index));

  return (
    <PlanArea
      actions={
        <>
          {toolsAllowed ? (
            <Button variant="primary" size="sm" onClick={() => onRun(steps)}>
              Run plan
            </Button>
          ) : null}
          {offerBackground ? (
            <Button
              variant="secondary"
              size="sm"
              title={backgroundTooltip}
              onClick={() => onRunInBackground(steps)}
            >
              Run in background
            </Button>
          ) : null}
          <Button variant="ghost" size="sm" onClick={onCancel}>
            Cancel
          </Button>
        </>
      }
    >
      <p className="text-desktop-sm text-text-primary">
        {toolsAllowed
          ? steps.length > 0
            ? "Review the plan. Edit or remove a step, then run — nothing executes until you do."
            : "No steps proposed. Run to let the assistant proceed, or cancel to refine your request."
          : "Review or copy this proposal. Your current approval posture does not permit tool execution."}
      </p>
      {!toolsAllowed && autonomyVerdict?.reason ? (
        <p className="text-desktop-xs text-text-secondary">{autonomyVerdict.reason}</p>
      ) : null}
      <ol className="flex flex-col gap-2">
        {steps.map((step, index) => (
          // Steps have no identity of their own; the position is the step.
          <li key={index} className="flex items-start gap-2">
            <span className="pt-2 text-desktop-xs text-text-tertiary">{index + 1}.</span>
            <Textarea
              aria-label={`Plan step ${index + 1}`}
              className="min-h-0 flex-1"
              rows={2}
              value={step}
              onChange={(event) => edit(index, event.currentTarget.value)}
            />
            <Button
              variant="ghost"
              size="sm"
              aria-label={`Remove step ${index + 1}`}
              onClick={() => remove(index)}
            >
              <Icon icon={X} size="sm" />
            </Button>
          </li>
        ))}
      </ol>
      {planDisclosureSlot}
      {estimate ? <p className="text-desktop-xs text-text-secondary">{estimate.run}</p> : null}
    </PlanArea>
  );
}
