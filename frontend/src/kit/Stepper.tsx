import { Fragment, type ComponentPropsWithRef } from "react";
import { Check } from "lucide-react";
import { cn } from "./cn";
import { PING_ONCE } from "./motion";

export interface StepperStep {
  id: string;
  label: string;
}

export interface StepperProps extends Omit<ComponentPropsWithRef<"div">, "children"> {
  steps: readonly StepperStep[];
  /** Index of the current step. */
  currentStep: number;
  onStepClick?: (index: number) => void;
}

/**
 * The wizard's step row: done steps can be revisited, later ones are disabled. The current step
 * pings once when it becomes current.
 */
export function Stepper({ steps, currentStep, onStepClick, className, ...rest }: StepperProps) {
  return (
    <div {...rest} className={cn("flex items-start justify-center", className)}>
      {steps.map((step, index) => {
        const done = index < currentStep;
        const current = index === currentStep;
        const later = index > currentStep;
        return (
          <Fragment key={step.id}>
            {index > 0 && (
              <span
                aria-hidden
                data-done={index - 1 < currentStep ? "" : undefined}
                className={cn(
                  "mx-2 mt-[15px] h-0.5 w-16 shrink-0",
                  index - 1 < currentStep ? "bg-shell-accent" : "bg-shell-border",
                )}
              />
            )}
            <button
              type="button"
              disabled={later}
              aria-current={current ? "step" : undefined}
              data-state={done ? "done" : current ? "current" : "upcoming"}
              onClick={done ? () => onStepClick?.(index) : undefined}
              className={cn(
                "flex flex-col items-center gap-2 rounded-data",
                done ? "cursor-pointer" : "cursor-default",
                later && "disabled:cursor-not-allowed",
              )}
            >
              <span
                className={cn(
                  "relative flex size-8 items-center justify-center rounded-full",
                  "text-[12px] font-semibold",
                  done && "bg-shell-accent",
                  current && "text-shell-accent ring-2",
                  current && "ring-shell-accent",
                  later && "text-shell-muted ring-2",
                  later && "ring-shell-border",
                )}
              >
                {current && (
                  <span
                    aria-hidden
                    className={cn(
                      "absolute inset-0 rounded-full opacity-30",
                      PING_ONCE,
                      "ring-2 ring-shell-accent",
                    )}
                  />
                )}
                {done ? (
                  <Check size={14} strokeWidth={3} aria-hidden className="text-shell-bg" />
                ) : (
                  index + 1
                )}
              </span>
              <span
                className={cn(
                  "text-[12px] font-medium",
                  done && "text-shell-accent",
                  current && "text-shell-fg",
                  later && "text-shell-muted",
                )}
              >
                {step.label}
              </span>
            </button>
          </Fragment>
        );
      })}
    </div>
  );
}
