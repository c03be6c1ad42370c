import { useId, type ComponentPropsWithRef, type ReactNode } from "react";
import { cn } from "./cn";
import { BUSY_PULSE } from "./motion";

export type ProgressBarSize = "sm" | "md" | "lg";
export type ProgressBarVariant = "default" | "success" | "warning" | "error";

export interface ProgressBarProps extends Omit<ComponentPropsWithRef<"div">, "children"> {
  /** 0 to 100; without it the bar is indeterminate. */
  value?: number;
  label?: ReactNode;
  showPercent?: boolean;
  size?: ProgressBarSize;
  variant?: ProgressBarVariant;
  className?: string;
}

const TRACK_HEIGHT: Record<ProgressBarSize, string> = { sm: "h-1", md: "h-2", lg: "h-3" };

const BAR_COLOR: Record<ProgressBarVariant, string> = {
  default: "bg-shell-accent-current",
  success: "bg-status-success",
  warning: "bg-status-warning",
  error: "bg-status-error",
};

/** The value clamped to 0..100; a value that is not a number counts as 0. */
export function clampPercent(value: number): number {
  return Number.isFinite(value) ? Math.min(100, Math.max(0, value)) : value > 0 ? 100 : 0;
}

export function ProgressBar({
  value,
  label,
  showPercent = false,
  size = "md",
  variant = "default",
  className,
  ...rest
}: ProgressBarProps) {
  const labelId = useId();
  const determinate = value !== undefined;
  const percent = determinate ? clampPercent(value) : 0;
  const percentShown = determinate && showPercent;
  const hasLabel = label !== undefined && label !== null && label !== "";
  return (
    <div {...rest} className={cn("w-full", className)}>
      {(hasLabel || percentShown) && (
        <div
          className={cn(
            "mb-1 flex items-center justify-between gap-2",
            "text-desktop-xs text-text-secondary",
          )}
        >
          <span id={labelId} className="min-w-0 truncate">
            {label}
          </span>
          {percentShown && <span className="shrink-0 tabular-nums">{Math.round(percent)}%</span>}
        </div>
      )}
      <div
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={determinate ? percent : undefined}
        aria-labelledby={hasLabel ? labelId : undefined}
        className={cn("w-full overflow-hidden rounded-full bg-surface-overlay", TRACK_HEIGHT[size])}
      >
        <div
          data-indeterminate={determinate ? undefined : ""}
          className={cn(
            "h-full rounded-full",
            BAR_COLOR[variant],
            determinate ? "transition-[width] duration-slow ease-out" : cn("w-full", BUSY_PULSE),
          )}
          style={determinate ? { width: `${percent}%` } : undefined}
        />
      </div>
    </div>
  );
}
