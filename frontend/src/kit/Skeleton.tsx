import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";
import { BUSY_PULSE } from "./motion";

export type SkeletonRounded = "sm" | "md" | "lg" | "full" | "none";

export interface SkeletonProps extends ComponentPropsWithRef<"div"> {
  /** Numbers are pixels; strings are used unchanged. */
  width?: number | string;
  height?: number | string;
  rounded?: SkeletonRounded;
}

const ROUNDED: Record<SkeletonRounded, string> = {
  sm: "rounded-[0.25rem]",
  md: "rounded-[0.375rem]",
  lg: "rounded-[0.5rem]",
  full: "rounded-full",
  none: "rounded-none",
};

// A placeholder is announced politely as a busy status.
const BUSY = { role: "status", "aria-busy": true, "aria-live": "polite" } as const;

const length = (v: number | string | undefined) => (typeof v === "number" ? `${v}px` : v);

/** A pulsing placeholder block, announced as busy. */
export function Skeleton({
  width,
  height,
  rounded = "md",
  "aria-label": ariaLabel = "Loading",
  className,
  style,
  ...rest
}: SkeletonProps) {
  return (
    <div
      {...rest}
      {...BUSY}
      aria-label={ariaLabel}
      className={cn(BUSY_PULSE, "bg-surface-elevated", ROUNDED[rounded], className)}
      style={{ width: length(width), height: length(height), ...style }}
    />
  );
}

export interface SkeletonChartProps extends Omit<ComponentPropsWithRef<"div">, "children"> {
  /** The chart block's height in pixels. */
  height?: number;
}

/** A pulsing card standing in for a chart: a title bar and a block of `height` pixels. */
export function SkeletonChart({ height = 200, className, ...rest }: SkeletonChartProps) {
  return (
    <div
      {...rest}
      {...BUSY}
      aria-label="Loading"
      className={cn(
        BUSY_PULSE,
        "rounded-surface border p-4",
        "border-shell-border bg-shell-panel",
        className,
      )}
    >
      <div className="mb-3 h-3 w-1/4 rounded-[0.25rem] bg-surface-overlay" />
      <div className="rounded-[0.375rem] bg-surface-overlay" style={{ height: `${height}px` }} />
    </div>
  );
}
