import type { ComponentPropsWithRef, ReactNode } from "react";
import { cn } from "./cn";

export interface RibbonGroup {
  id: string;
  label: ReactNode;
  children: ReactNode;
}

export interface RibbonProps extends Omit<ComponentPropsWithRef<"div">, "title" | "children"> {
  icon?: ReactNode;
  title: ReactNode;
  subtitle?: ReactNode;
  groups?: readonly RibbonGroup[];
  actions?: ReactNode;
  compact?: boolean;
  /** Colour of the top stripe; the current accent by default. */
  accentColor?: string;
  className?: string;
}

function Divider() {
  return <span aria-hidden className="h-6 w-px shrink-0 bg-shell-border max-[40rem]:hidden" />;
}

/** A page's header bar: identity on the left, labelled control groups, actions on the right. */
export function Ribbon({
  icon,
  title,
  subtitle,
  groups = [],
  actions,
  compact = false,
  accentColor,
  className,
  ...rest
}: RibbonProps) {
  return (
    <div
      {...rest}
      className={cn(
        "relative flex flex-wrap items-center gap-x-6 gap-y-2 px-5",
        "border-b border-shell-border bg-shell-panel",
        compact ? "py-2" : "py-3",
        className,
      )}
    >
      <span
        aria-hidden
        data-ribbon-stripe=""
        className="absolute inset-x-0 top-0 h-0.5"
        style={{ background: accentColor ?? "var(--shell-accent-current)" }}
      />
      <div className="flex min-w-0 items-center gap-3">
        {icon && (
          <span aria-hidden className="shrink-0 text-shell-muted [&_svg]:size-[18px]">
            {icon}
          </span>
        )}
        <div className="min-w-0">
          <h1 className="ah-text-title truncate text-shell-fg">{title}</h1>
          {!compact && subtitle && (
            <p className="ah-text-caption truncate text-shell-muted">{subtitle}</p>
          )}
        </div>
      </div>
      {groups.map((group) => (
        <div key={group.id} className="flex items-center gap-6 max-[40rem]:w-full">
          <Divider />
          <div className="flex min-w-0 flex-col gap-1">
            <span className="ah-text-caption uppercase text-shell-muted">{group.label}</span>
            <div className="flex flex-wrap items-center gap-2">{group.children}</div>
          </div>
        </div>
      ))}
      {actions && (
        <div className="ml-auto flex items-center gap-6 max-[40rem]:ml-0 max-[40rem]:w-full">
          <Divider />
          <div className="flex flex-wrap items-center gap-2">{actions}</div>
        </div>
      )}
    </div>
  );
}
