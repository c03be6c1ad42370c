import type { ComponentPropsWithRef } from "react";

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
        "rounded-[var(--ah-radius-surface)] border border-border-subtle/72",
        "bg-[var(--shell-panel)]",
        interactive &&
          "cursor-pointer transition-[background-color,border-color,box-shadow] " +
            "duration-[var(--duration-fast)] ease-[var(--ease-default)] " +
            "hover:border-border-default/70 " +
            "hover:bg-surface-overlay " +
            "hover:shadow-[var(--shadow-console-md)]",
        className,
      )}
    />
  );
}

export function CardHeader({ className, ...rest }: ComponentPropsWithRef<"div">) {
  return <div {...rest} className={cn("p-5 pb-3", className)} />;
}

export function CardTitle({ className, ...rest }: ComponentPropsWithRef<"h3">) {
  return (
    <h3
      {...rest}
      className={cn(
        "text-desktop-lg font-semibold leading-snug tracking-tight text-text-primary",
        className,
      )}
    />
  );
}

export function CardDescription({ className, ...rest }: ComponentPropsWithRef<"p">) {
  return (
    <p
      {...rest}
      className={cn("text-desktop-sm text-text-secondary", className)}
    />
  );
}

export function CardContent({ className, ...rest }: ComponentPropsWithRef<"div">) {
  return <div {...rest} className={cn("p-5 pt-0", className)} />;
}
