import { Check, Minus } from "lucide-react";
import { Checkbox as CheckboxPrimitive } from "radix-ui";
import type { Ref } from "react";

import { cn } from "./cn";
import { LabelledControl } from "./ControlLabel";
import { CONTROL_FOCUS } from "./fields";

export type CheckedState = boolean | "indeterminate";

export interface CheckboxProps {
  checked?: CheckedState;
  onCheckedChange?: (checked: CheckedState) => void;
  label?: string;
  disabled?: boolean;
  id?: string;
  "aria-label"?: string;
  className?: string;
  ref?: Ref<HTMLButtonElement>;
}

/** Lower-cases a label and turns each run of white space into "-", behind a prefix. */
function idFromLabel(prefix: string, label: string | undefined): string | undefined {
  return label === undefined ? undefined : prefix + label.replace(/\s+/g, "-").toLowerCase();
}

/** A 16px check box with an optional clickable label beside it. */
export function Checkbox({
  checked,
  onCheckedChange,
  label,
  disabled,
  id,
  "aria-label": ariaLabel,
  className,
  ref,
}: CheckboxProps) {
  const boxId = id ?? idFromLabel("cb-", label);
  const box = (
    <CheckboxPrimitive.Root
      ref={ref}
      id={boxId}
      checked={checked}
      onCheckedChange={onCheckedChange}
      disabled={disabled}
      aria-label={ariaLabel}
      className={cn(
        "inline-flex size-4 shrink-0 items-center justify-center rounded-[3px]",
        "border border-border-default bg-transparent text-text-inverse",
        "data-[state=checked]:border-[var(--shell-accent-current)]",
        "data-[state=checked]:bg-[var(--shell-accent-current)]",
        "data-[state=indeterminate]:border-[var(--shell-accent-current)]",
        "data-[state=indeterminate]:bg-[var(--shell-accent-current)]",
        CONTROL_FOCUS,
        "disabled:cursor-not-allowed disabled:opacity-50",
        label === undefined && className,
      )}
    >
      <CheckboxPrimitive.Indicator className="flex items-center justify-center">
        {checked === "indeterminate" ? (
          <Minus className="size-3" strokeWidth={3} aria-hidden="true" />
        ) : (
          <Check className="size-3" strokeWidth={3} aria-hidden="true" />
        )}
      </CheckboxPrimitive.Indicator>
    </CheckboxPrimitive.Root>
  );
  if (label === undefined) return box;
  return (
    <LabelledControl
      control={box}
      controlId={boxId}
      label={label}
      disabled={disabled}
      className={className}
    />
  );
}
