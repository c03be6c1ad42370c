import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";

export type BadgeVariant = "info" | "success" | "danger" | "warning" | "neutral";
export type BadgeSize = "sm" | "md";

export interface BadgeProps extends ComponentPropsWithRef<"span"> {
  variant?: BadgeVariant;
  size?: BadgeSize;
}

const VARIANTS: Record<BadgeVariant, string> = {
  info: "bg-status-info/10 text-status-info",
  success: "bg-status-success/10 text-status-success",
  danger: "bg-status-error/10 text-status-error",
  warning: "bg-status-warning/10 text-status-warning",
  neutral: "bg-text-secondary/10 text-text-secondary",
};

const SIZES: Record<BadgeSize, string> = {
  md: "px-2 py-0.5 text-desktop-xs",
  sm: "px-1.5 py-0 text-[11px]",
};

/** An upper-case status pill. */
export function Badge({ variant = "info", size = "md", className, ...rest }: BadgeProps) {
  return (
    <span
      {...rest}
      className={cn(
        "inline-flex items-center rounded-full font-medium uppercase tracking-wide",
        VARIANTS[variant],
        SIZES[size],
        className,
      )}
    />
  );
}
