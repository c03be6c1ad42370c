import type { ReactNode } from "react";

import { cn } from "./cn";

/** The given id, else one made of the label: lower case, each run of white space a "-". */
export function controlIdFor(
  prefix: string,
  id: string | undefined,
  label: string | undefined,
): string | undefined {
  if (id !== undefined || label === undefined) return id;
  return prefix + label.replace(/\s+/g, "-").toLowerCase();
}

/**
 * A check box or switch with its clickable label beside it; the caller's class goes outside.
 * Without a label the control stands alone.
 */
export function LabelledControl({
  control,
  controlId,
  label,
  disabled,
  className,
}: {
  control: ReactNode;
  controlId: string | undefined;
  label: ReactNode | undefined;
  disabled?: boolean;
  className?: string;
}) {
  if (label === undefined) return control;
  return (
    <div className={cn("inline-flex items-center gap-2", className)}>
      {control}
      <label
        htmlFor={controlId}
        className={cn(
          "cursor-pointer select-none text-desktop-sm text-text-primary",
          disabled && "cursor-not-allowed opacity-50",
        )}
      >
        {label}
      </label>
    </div>
  );
}
