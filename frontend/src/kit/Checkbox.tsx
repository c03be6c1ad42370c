import { Check, Minus } from "lucide-react";
import { Checkbox as CheckboxPrimitive } from "radix-ui";
import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";
import { LabelledControl, controlIdFor } from "./ControlLabel";
import { CONTROL_FOCUS } from "./fields";

export type CheckedState = boolean | "indeterminate";

type RootProps = ComponentPropsWithRef<typeof CheckboxPrimitive.Root>;

export interface CheckboxProps extends Omit<RootProps, "checked" | "onCheckedChange"> {
  checked?: CheckedState;
  onCheckedChange?: (checked: CheckedState) => void;
  /** A clickable label beside the box; the caller's class then goes around both. */
  label?: string;
}

/** A 16px check box with an optional clickable label beside it. */
export function Checkbox({ checked, label, disabled, id, className, ...rest }: CheckboxProps) {
  const controlId = controlIdFor("cb-", id, label);
  const control = (
    <CheckboxPrimitive.Root
      {...rest}
      id={controlId}
      checked={checked}
      disabled={disabled}
      className={cn(
        "inline-flex size-4 shrink-0 items-center justify-center rounded-[3px]",
        "border border-border-default bg-transparent text-text-inverse",
        "data-[state=checked]:border-shell-accent-current",
        "data-[state=checked]:bg-shell-accent-current",
        "data-[state=indeterminate]:border-shell-accent-current",
        "data-[state=indeterminate]:bg-shell-accent-current",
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
  return <LabelledControl {...{ control, controlId, label, disabled, className }} />;
}
