import type { ComponentPropsWithRef, ReactNode } from "react";
import { cn } from "./cn";

export interface ModuleHeroProps extends Omit<
  ComponentPropsWithRef<"header">,
  "title" | "children"
> {
  eyebrow?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  descriptionClassName?: string;
  status?: ReactNode;
  actions?: ReactNode;
  bordered?: boolean;
  compact?: boolean;
  className?: string;
}

/** A page header: eyebrow, the page's level-1 title, description and status; actions right. */
export function ModuleHero({
  eyebrow,
  title,
  description,
  descriptionClassName,
  status,
  actions,
  bordered = true,
  compact = false,
  className,
  ...rest
}: ModuleHeroProps) {
  return (
    <header
      {...rest}
      className={cn(
        "flex flex-wrap items-start justify-between gap-x-6 gap-y-4",
        compact ? "px-6 py-5" : "px-8 py-7",
        bordered && "border-b border-shell-border",
        className,
      )}
    >
      <div className="flex min-w-0 flex-col gap-2">
        {eyebrow && <p className="ah-text-eyebrow text-shell-accent">{eyebrow}</p>}
        <h1 className="ah-text-display text-shell-fg">{title}</h1>
        {description && (
          <p className={cn("ah-text-body-lg max-w-[60ch] text-shell-muted", descriptionClassName)}>
            {description}
          </p>
        )}
        {status && <div className="ah-text-caption text-shell-muted">{status}</div>}
      </div>
      {actions && <div className="flex shrink-0 flex-wrap items-center gap-2">{actions}</div>}
    </header>
  );
}
