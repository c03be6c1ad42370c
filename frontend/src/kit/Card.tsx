import type { ComponentPropsWithRef } from "react";

import { classed } from "./classed";
import { cn } from "./cn";

export interface CardProps extends ComponentPropsWithRef<"div"> {
  interactive?: boolean;
}

/** A panel surface; `interactive` cards react to the pointer. */
export function Card({ interactive = false, className, ...rest }: CardProps) {
  return (
    <div
      data-card=""
      {...rest}
      className={cn(
        "rounded-surface border border-border-subtle/72",
        "bg-shell-panel",
        interactive &&
          "cursor-pointer transition-[background-color,border-color,box-shadow] " +
            "duration-fast ease-default " +
            "hover:border-border-default/70 " +
            "hover:bg-surface-overlay " +
            "hover:shadow-console-md",
        className,
      )}
    />
  );
}

export const CardHeader = classed("div", "p-5 pb-3");

export const CardTitle = classed(
  "h3",
  "text-desktop-lg font-semibold leading-snug tracking-tight text-text-primary",
);

export const CardDescription = classed("p", "text-desktop-sm text-text-secondary");

export const CardContent = classed("div", "p-5 pt-0");
