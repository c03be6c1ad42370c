import type { ComponentPropsWithRef } from "react";

import { cn } from "./cn";
import { BRIEF_PING } from "./motion";

export type StatusDotStatus = "healthy" | "degraded" | "down" | "unknown";

export interface StatusDotProps extends Omit<ComponentPropsWithRef<"span">, "children"> {
  status: StatusDotStatus;
  size?: "md" | "sm";
  pulse?: boolean;
  className?: string;
}

const COLOR: Record<StatusDotStatus, string> = {
  healthy: "bg-status-success",
  degraded: "bg-shell-accent",
  down: "bg-status-error",
  unknown: "bg-shell-muted",
};

export const STATUS_DOT_LABEL: Record<StatusDotStatus, string> = {
  healthy: "Healthy",
  degraded: "Degraded",
  down: "Down",
  unknown: "Unknown",
};

/** A round status mark, announced by the status's name. */
export function StatusDot({
  status,
  size = "md",
  pulse = false,
  className,
  ...rest
}: StatusDotProps) {
  return (
    <span
      {...rest}
      role="img"
      aria-label={STATUS_DOT_LABEL[status]}
      className={cn(
        "relative inline-flex shrink-0",
        size === "md" ? "size-2" : "size-1.5",
        className,
      )}
    >
      {pulse && (
        <span
          aria-hidden
          className={cn("absolute inset-0 rounded-full opacity-75", BRIEF_PING, COLOR[status])}
        />
      )}
      <span className={cn("relative inline-flex size-full rounded-full", COLOR[status])} />
    </span>
  );
}
