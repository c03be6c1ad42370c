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
  onCancel: () => void;
}

const BACKGROUND_TOOLTIP =
  "Run detached on the Bridge — keep working; the reply lands in this thread";

/** The run posture's plan: asked for, then proposed for the user to edit and run. */
export function PlanPreview(props: PlanPreviewProps) {
  const { planning, planPreview, planningEstimate, onCancel } = props;
  if (!planning) return <PlanEditor {...props} />;
  return (
    <section
      aria-label="Plan"
      className="flex flex-col gap-2 border-t border-border-default bg-surface-overlay/60 p-3"
    >
      <p className="text-desktop-sm text-text-primary">
        Planning…{planningEstimate ? ` ${planningEstimate}` : ""}
      </p>
      {planPreview ? (
        <StreamedText text={planPreview} className="text-desktop-xs text-text-secondary" />
      ) : null}
      <div>
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel
        </Button>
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

  const edit = (index: number, text: string) =>
    setSteps((current) => current.map((step, at) => (at === index ? text : step)));
  const remove = (index: number) => setSteps((current) => current.filter((_, at) => at !== index));

  return (
    <section
      aria-label="Plan"
      className="flex flex-col gap-2 border-t border-border-default bg-surface-overlay/60 p-3"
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
      <div className="flex gap-2">
        {toolsAllowed ? (
          <Button variant="primary" size="sm" onClick={() => onRun(steps)}>
            Run plan
          </Button>
        ) : null}
        {offerBackground ? (
          <Button
            variant="secondary"
            size="sm"
            title={BACKGROUND_TOOLTIP}
            onClick={() => onRunInBackground(steps)}
          >
            Run in background
          </Button>
        ) : null}
        <Button variant="ghost" size="sm" onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </section>
  );
}
