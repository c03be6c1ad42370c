import type { ReactNode, Ref } from "react";

import { cn } from "../../kit/cn";
import { CONTROL_FOCUS } from "../../kit/fields";
import { IconButton } from "../IconButton";

export interface ToolbarToggleProps {
  label: string;
  icon: ReactNode;
  onClick?: () => void;
  active?: boolean;
  disabled?: boolean;
  /** Shown in the tooltip, e.g. "Ctrl+B". */
  shortcutText?: string;
  /** Announced, e.g. "Control+B". */
  keyShortcut?: string;
  ref?: Ref<HTMLButtonElement>;
  "data-testid"?: string;
  className?: string;
}

/** The tooltip of a toggle: the label, then " ? " and the shortcut text when there is one. */
export function toggleTooltip(label: string, shortcutText?: string): string {
  return shortcutText ? `${label} ? ${shortcutText}` : label;
}

/** A 28-pixel icon toggle of the title bar's toolbars. */
export function ToolbarToggle({
  label,
  icon,
  onClick,
  active = false,
  disabled = false,
  shortcutText,
  keyShortcut,
  ref,
  "data-testid": testId,
  className,
}: ToolbarToggleProps) {
  return (
    <IconButton
      ref={ref}
      label={label}
      hint={toggleTooltip(label, shortcutText)}
      tooltip={{ placement: "bottom" }}
      aria-keyshortcuts={keyShortcut}
      aria-pressed={active}
      data-active={active ? "true" : undefined}
      data-testid={testId}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        "inline-flex size-7 shrink-0 items-center justify-center rounded-data",
        "text-text-tertiary",
        "hover:bg-surface-overlay hover:text-text-primary",
        "data-[active=true]:text-text-secondary",
        "data-[active=true]:hover:text-text-primary",
        "disabled:pointer-events-none disabled:opacity-40",
        CONTROL_FOCUS,
        className,
      )}
    >
      {icon}
    </IconButton>
  );
}
