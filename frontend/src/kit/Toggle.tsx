import { Switch } from "radix-ui";
import type { ComponentPropsWithRef, CSSProperties } from "react";

import { cn } from "./cn";
import { LabelledControl, controlIdFor } from "./ControlLabel";
import { CONTROL_FOCUS } from "./fields";

export type ToggleSize = "sm" | "md";

export interface ToggleProps extends ComponentPropsWithRef<typeof Switch.Root> {
  /** A clickable label beside the switch; the caller's class then goes around both. */
  label?: string;
  size?: ToggleSize;
  /** Track colour when on (any CSS colour); the current accent by default. */
  accentColor?: string;
}

const TRACK: Record<ToggleSize, string> = { md: "h-5 w-9", sm: "h-4 w-7" };
const THUMB: Record<ToggleSize, string> = {
  md: "size-4 data-[state=checked]:translate-x-4",
  sm: "size-3 data-[state=checked]:translate-x-3",
};

const MOTION = "transition-all duration-300 ease-spring";

/** A switch with an optional clickable label beside it. */
export function Toggle({
  label,
  size = "md",
  disabled,
  accentColor,
  id,
  style,
  className,
  ...rest
}: ToggleProps) {
  const controlId = controlIdFor("toggle-", id, label);
  const accent = accentColor ? ({ "--toggle-on": accentColor } as CSSProperties) : undefined;
  const control = (
    <Switch.Root
      {...rest}
      id={controlId}
      disabled={disabled}
      style={accent || style ? { ...style, ...accent } : undefined}
      className={cn(
        "inline-flex shrink-0 items-center rounded-full p-px",
        "border border-border-default",
        TRACK[size],
        MOTION,
        "bg-text-tertiary/45",
        "data-[state=checked]:bg-toggle-on",
        "data-[state=checked]:shadow-[inset_0_0_8px_rgb(var(--shell-accent-current-rgb)/0.3)]",
        CONTROL_FOCUS,
        "disabled:cursor-not-allowed disabled:opacity-50",
        label === undefined && className,
      )}
    >
      <Switch.Thumb
        className={cn(
          "pointer-events-none block translate-x-0 rounded-full bg-white shadow-sm",
          THUMB[size],
          MOTION,
        )}
      />
    </Switch.Root>
  );
  return <LabelledControl {...{ control, controlId, label, disabled, className }} />;
}
