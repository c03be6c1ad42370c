import type { ComponentPropsWithRef, ReactNode } from "react";

import { cn } from "./cn";
import { CONTROL_FOCUS } from "./fields";
import { Spinner } from "./Spinner";

export type ButtonVariant = "primary" | "secondary" | "ghost" | "danger";
export type ButtonSize = "sm" | "md" | "lg";

export interface ButtonProps extends ComponentPropsWithRef<"button"> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  loading?: boolean;
  leftIcon?: ReactNode;
  rightIcon?: ReactNode;
}

const VARIANTS: Record<ButtonVariant, string> = {
  primary:
    "border border-accent-current/30 bg-shell-accent-current " +
    "text-text-inverse shadow-console-sm " +
    "hover:brightness-110 hover:shadow-console-md " +
    "active:brightness-90 active:shadow-none",
  secondary:
    "border border-border-default bg-transparent text-text-primary " +
    "hover:border-border-strong hover:bg-surface-overlay " +
    "active:bg-surface-input",
  ghost:
    "border-0 bg-transparent text-text-secondary " +
    "hover:bg-surface-overlay hover:text-text-primary " +
    "active:bg-surface-overlay",
  danger:
    "border border-status-error bg-transparent text-status-error " +
    "hover:bg-status-error/12 active:bg-status-error/20",
};

const SIZES: Record<ButtonSize, string> = {
  sm: "h-9 gap-1.5 px-3 text-desktop-sm",
  md: "h-10 gap-2 px-4 text-desktop-sm",
  lg: "h-11 gap-2 px-6 text-desktop-base",
};

const ICON = "inline-flex shrink-0 items-center [&>svg]:size-4";

/** The kit's button: a native button with a truncating label and optional icons. */
export function Button({
  variant = "primary",
  size = "md",
  loading = false,
  leftIcon,
  rightIcon,
  disabled,
  title,
  className,
  children,
  ...rest
}: ButtonProps) {
  return (
    <button
      {...rest}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
      title={title ?? (typeof children === "string" ? children : undefined)}
      className={cn(
        "inline-flex max-w-full select-none items-center justify-center whitespace-nowrap",
        "rounded-data font-medium",
        "transition-[color,background-color,border-color,box-shadow,filter,transform]",
        "duration-fast ease-default active:translate-y-px",
        CONTROL_FOCUS,
        "disabled:pointer-events-none disabled:opacity-50",
        VARIANTS[variant],
        SIZES[size],
        loading && "cursor-wait",
        className,
      )}
    >
      {loading ? <Spinner /> : leftIcon && <span className={ICON}>{leftIcon}</span>}
      <span className="min-w-0 truncate">{children}</span>
      {!loading && rightIcon && <span className={ICON}>{rightIcon}</span>}
    </button>
  );
}
