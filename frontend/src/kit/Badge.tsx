import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";

export type BadgeVariant = "info" | "success" | "danger" | "warning" | "neutral";
export type BadgeSize = "sm" | "md";

export interface BadgeProps extends ComponentPropsWithRef<"span"> {
  variant?: BadgeVariant;
  size?: BadgeSize;
}

const VARIANTS: Record<BadgeVariant, string> = {
  info: "bg-[rgb(var(--status-info)/0.1)] text-[rgb(var(--status-info))]",
  success: "bg-[rgb(var(--status-success)/0.1)] text-[rgb(var(--status-success))]",
  danger: "bg-[rgb(var(--status-error)/0.1)] text-[rgb(var(--status-error))]",
  warning: "bg-[rgb(var(--status-warning)/0.1)] text-[rgb(var(--status-warning))]",
  neutral: "bg-[rgb(var(--text-secondary)/0.1)] text-[rgb(var(--text-secondary))]",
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
