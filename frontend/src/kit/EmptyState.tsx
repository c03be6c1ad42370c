import type { ComponentPropsWithRef, ReactNode } from "react";
import { Button } from "./Button";
import { cn } from "./cn";

export interface EmptyStateAction {
  label: string;
  onClick: () => void;
  variant?: "primary" | "secondary";
}

export interface EmptyStateChip {
  label: string;
  onClick: () => void;
}

export interface EmptyStateProps extends Omit<ComponentPropsWithRef<"div">, "title" | "children"> {
  icon?: ReactNode;
  title: ReactNode;
  description?: ReactNode;
  action?: EmptyStateAction;
  exampleChips?: readonly EmptyStateChip[];
  cliHint?: string;
  className?: string;
}

/** The centred placeholder of a list or page that has nothing to show yet. */
export function EmptyState({
  icon,
  title,
  description,
  action,
  exampleChips,
  cliHint,
  className,
  ...rest
}: EmptyStateProps) {
  return (
    <div {...rest} className={cn("flex flex-col items-center px-12 py-4 text-center", className)}>
      {icon && (
        <div aria-hidden className="mb-3 text-text-tertiary [&_svg]:size-4">
          {icon}
        </div>
      )}
      <h3 className="text-desktop-lg font-semibold text-text-primary">{title}</h3>
      {description && (
        <p className="mt-1 max-w-[24rem] text-desktop-sm text-text-secondary">{description}</p>
      )}
      {action && (
        <Button
          className="mt-4"
          variant={action.variant === "secondary" ? "secondary" : "primary"}
          onClick={action.onClick}
        >
          {action.label}
        </Button>
      )}
      {exampleChips && exampleChips.length > 0 && (
        <div className="mt-3 flex flex-wrap items-center justify-center gap-2">
          <span className="text-desktop-xs text-text-tertiary">Try</span>
          {exampleChips.map((chip) => (
            <Button key={chip.label} variant="ghost" size="sm" onClick={chip.onClick}>
              {chip.label}
            </Button>
          ))}
        </div>
      )}
      {cliHint && (
        <code
          title={cliHint}
          className={cn(
            "mt-4 block max-w-full truncate select-all rounded-data px-2 py-1",
            "bg-surface-editor font-mono text-desktop-xs",
            "text-text-secondary",
          )}
        >
          {cliHint}
        </code>
      )}
    </div>
  );
}
