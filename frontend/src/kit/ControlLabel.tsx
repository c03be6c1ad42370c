import type { ReactNode } from "react";

import { cn } from "./cn";

/** A check box or switch with its clickable label beside it; the caller's class goes outside. */
export function LabelledControl({
  control,
  controlId,
  label,
  disabled,
  className,
}: {
  control: ReactNode;
  controlId: string | undefined;
  label: ReactNode;
  disabled?: boolean;
  className?: string;
}) {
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
