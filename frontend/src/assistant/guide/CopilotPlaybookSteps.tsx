import {
  CheckCircle2,
  Circle,
  CircleSlash,
  Flag,
  Loader2,
  XCircle,
  type LucideIcon,
} from "lucide-react";
import { Badge, Checkbox, Icon, cn } from "../../kit/index.ts";
import type { PlaybookStep } from "./playbook.ts";

export type StepViewStatus = "pending" | "active" | "done" | "failed";

export interface StepView extends Omit<PlaybookStep, "engineOnlyDegradation"> {
  included: boolean;
  degradationNote?: string;
  status?: StepViewStatus;
  outcome?: { tone: "success" | "failure" | "neutral"; text: string };
}

export interface CopilotPlaybookStepsProps {
  steps: StepView[];
  showDegradation: boolean;
  onToggleStep: (stepId: string, included: boolean) => void;
}

const STATUS: Record<
  StepViewStatus | "skipped",
  { icon: LucideIcon; label: string; tone: string }
> = {
  pending: { icon: Circle, label: "Pending", tone: "text-text-tertiary" },
  active: { icon: Loader2, label: "In progress", tone: "text-text-primary animate-spin" },
  done: { icon: CheckCircle2, label: "Done", tone: "text-status-success" },
  failed: { icon: XCircle, label: "Failed", tone: "text-status-error" },
  skipped: { icon: CircleSlash, label: "Skipped", tone: "text-text-tertiary" },
};

const OUTCOME_TONE = {
  success: "text-status-success",
  failure: "text-status-error",
  neutral: "text-text-secondary",
};

function StepRow({
  step,
  index,
  showDegradation,
  onToggleStep,
}: { step: StepView; index: number } & Omit<CopilotPlaybookStepsProps, "steps">) {
  const status = STATUS[step.included ? (step.status ?? "pending") : "skipped"];
  const outcomeIcon =
    step.outcome?.tone === "success"
      ? CheckCircle2
      : step.outcome?.tone === "failure"
        ? XCircle
        : null;
  return (
    <li
      data-step-id={step.id}
      className={cn(
        "flex gap-2 rounded-md bg-surface-overlay/60 p-2",
        !step.included && "opacity-60",
      )}
    >
      <span
        role="img"
        aria-label={status.label}
        title={status.label}
        className={cn("mt-0.5", status.tone)}
      >
        <Icon icon={status.icon} size="sm" />
      </span>
      <div className="min-w-0 flex-1 space-y-1">
        <p className="text-desktop-sm text-text-primary">
          <span className="text-text-tertiary">{index + 1}. </span>
          {step.title} <code className="text-desktop-xs text-text-secondary">{step.tool}</code>
        </p>
        <div className="flex flex-wrap gap-1">
          <Badge size="sm" variant={step.effect === "external-write" ? "warning" : "neutral"}>
            {step.effect}
          </Badge>
          {step.requiresApproval && (
            <Badge size="sm" variant="neutral">
              approval
            </Badge>
          )}
          {step.requiresVerification && (
            <Badge size="sm" variant="neutral">
              verified
            </Badge>
          )}
          {step.checkpoint && (
            <Badge size="sm" variant="neutral">
              <Icon icon={Flag} size="sm" /> checkpoint
            </Badge>
          )}
          {step.optional && (
            <Badge size="sm" variant="info">
              optional
            </Badge>
          )}
        </div>
        {showDegradation && step.degradationNote && (
          <p className="text-desktop-xs text-text-secondary">{step.degradationNote}</p>
        )}
        {step.outcome && (
          <p
            className={cn(
              "flex items-center gap-1 text-desktop-xs",
              OUTCOME_TONE[step.outcome.tone],
            )}
          >
            {outcomeIcon && <Icon icon={outcomeIcon} size="sm" />}
            {step.outcome.text}
          </p>
        )}
        {step.optional && (
          <Checkbox
            checked={step.included}
            label={`Include step: ${step.title}`}
            onCheckedChange={(checked) => onToggleStep(step.id, checked === true)}
          />
        )}
      </div>
    </li>
  );
}

/** A playbook's steps with their status, tags, outcome and, for optional steps, a check box. */
export function CopilotPlaybookSteps({ steps, ...rest }: CopilotPlaybookStepsProps) {
  return (
    <ol className="space-y-2" aria-label="Playbook steps">
      {steps.map((step, index) => (
        <StepRow key={step.id} step={step} index={index} {...rest} />
      ))}
    </ol>
  );
}
