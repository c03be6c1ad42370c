import type { ReactNode, RefObject } from "react";
import { Button } from "../kit/Button.tsx";
import { cn } from "../kit/cn.ts";

/** What the wizard hands a step between its first and its last. */
export interface WizardStepProps {
  onContinue: () => void;
  onBack: () => void;
  tourAnchor?: RefObject<HTMLButtonElement | null>;
}

export interface StepNavProps {
  onBack: () => void;
  backDisabled?: boolean;
  className?: string;
  /** What stands at the right end: the step's forward action. */
  children: ReactNode;
}

/** The row under a wizard step: "← Back" at the left, the step's own action at the right. */
export function StepNav({ onBack, backDisabled, className, children }: StepNavProps) {
  return (
    <div className={cn("flex justify-between gap-desktop-sm", className)}>
      <Button variant="secondary" disabled={backDisabled} onClick={onBack}>
        ← Back
      </Button>
      {children}
    </div>
  );
}
