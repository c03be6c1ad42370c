import { Check, ChevronsUpDown } from "lucide-react";
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";

import { cn } from "../../kit/cn";
import { CONTROL_FOCUS } from "../../kit/fields";
import { Tooltip } from "../../kit/Tooltip";
import type { StatusChipOption } from "../types";
import { useOutsidePress } from "./useOutsidePress";

export interface StatusContextChipProps {
  kind: string;
  activeId?: string;
  options?: StatusChipOption[];
  onSelect?: (id: string) => void;
  ariaLabel?: string;
  placeholder?: string;
  triggerTestId?: string;
  menuTestId?: string;
  className?: string;
}

/** The option's label, else the id itself, else the placeholder. */
export function chipLabel(
  options: StatusChipOption[],
  activeId: string | undefined,
  placeholder: string,
): string {
  if (!activeId) return placeholder;
  return options.find((option) => option.id === activeId)?.label ?? activeId;
}

const KIND = "text-text-tertiary";

/** A status bar chip naming what is in use; with options it opens a menu to choose another. */
export function StatusContextChip({
  kind,
  activeId,
  options = [],
  onSelect,
  ariaLabel,
  placeholder = "—",
  triggerTestId,
  menuTestId,
  className,
}: StatusContextChipProps) {
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState(0);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const menuId = useId();
  const label = chipLabel(options, activeId, placeholder);

  useOutsidePress(rootRef, open, () => setOpen(false));
  useEffect(() => {
    if (open) itemRefs.current[position]?.focus();
  }, [open, position]);

  if (options.length === 0) {
    return (
      <span
        data-testid={triggerTestId}
        className={cn("inline-flex min-w-0 items-center gap-1.5 text-desktop-xs", className)}
      >
        <span className={KIND}>{kind}</span>
        <span className="truncate text-text-secondary">{label}</span>
      </span>
    );
  }

  const toggle = () => {
    if (open) {
      setOpen(false);
      return;
    }
    setPosition(Math.max(0, options.findIndex((option) => option.id === activeId)));
    setOpen(true);
  };

  const finish = () => {
    setOpen(false);
    triggerRef.current?.focus();
  };

  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const last = options.length - 1;
    const moves: Record<string, number> = {
      ArrowDown: position === last ? 0 : position + 1,
      ArrowUp: position === 0 ? last : position - 1,
      Home: 0,
      End: last,
    };
    if (event.key === "Escape") {
      event.preventDefault();
      finish();
    } else if (event.key in moves) {
      event.preventDefault();
      setPosition(moves[event.key]);
    }
  };

  const trigger = (
    <button
      ref={triggerRef}
      type="button"
      aria-label={ariaLabel}
      aria-haspopup="menu"
      aria-expanded={open}
      aria-controls={open ? menuId : undefined}
      data-testid={triggerTestId}
      onClick={toggle}
      className={cn(
        "inline-flex min-w-0 items-center gap-1.5 rounded-[4px] px-1.5 text-desktop-xs",
        "text-text-secondary transition-colors duration-[var(--duration-fast)]",
        "hover:bg-surface-overlay hover:text-text-primary",
        CONTROL_FOCUS,
      )}
    >
      <span className={KIND}>{kind}</span>
      <span className="truncate">{label}</span>
      <ChevronsUpDown size={12} strokeWidth={1.75} aria-hidden="true" className="shrink-0" />
    </button>
  );

  return (
    <div ref={rootRef} className={cn("relative inline-flex min-w-0", className)}>
      {ariaLabel ? (
        <Tooltip content={ariaLabel} placement="top">
          {trigger}
        </Tooltip>
      ) : (
        trigger
      )}
      {open && (
        <div
          id={menuId}
          role="menu"
          aria-label={ariaLabel}
          data-testid={menuTestId}
          onKeyDown={onMenuKeyDown}
          className={cn(
            "absolute bottom-full left-0 z-[var(--z-dropdown)] mb-1.5 min-w-[200px] p-1",
            "rounded-[var(--ah-radius-surface)] border border-border-default",
            "bg-surface-overlay text-desktop-sm text-text-primary",
            "shadow-[var(--shadow-console-md)]",
          )}
        >
          {options.map((option, index) => {
            const checked = option.id === activeId;
            return (
              <button
                key={option.id}
                ref={(element) => {
                  itemRefs.current[index] = element;
                }}
                type="button"
                role="menuitemradio"
                aria-checked={checked}
                tabIndex={index === position ? 0 : -1}
                data-testid={menuTestId ? `${menuTestId}-item-${option.id}` : undefined}
                onClick={() => {
                  onSelect?.(option.id);
                  finish();
                }}
                className={cn(
                  "flex w-full items-center gap-2 rounded-[var(--ah-radius-data)] px-2 py-1.5",
                  "text-left outline-none transition-colors duration-[var(--duration-fast)]",
                  "hover:bg-text-primary/7",
                  "focus:bg-text-primary/7",
                )}
              >
                <span className="inline-flex size-3.5 shrink-0 items-center justify-center">
                  {checked && <Check size={14} strokeWidth={2} aria-hidden="true" />}
                </span>
                <span className="min-w-0 flex-1 truncate">{option.label}</span>
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
