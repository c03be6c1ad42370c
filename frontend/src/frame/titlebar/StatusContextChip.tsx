import { Check, ChevronsUpDown } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";

import { cn } from "../../kit/cn";
import { CONTROL_FOCUS } from "../../kit/fields";
import { Tooltip } from "../../kit/Tooltip";
import type { StatusChipOption } from "../types";
import { MENU_ITEM, MENU_ITEM_LIT, MenuPanel, menuMove, useMenuPopover } from "./MenuPopover";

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
  const { open, setOpen, rootRef, triggerRef, menuId, triggerProps } = useMenuPopover();
  const [position, setPosition] = useState(0);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const label = chipLabel(options, activeId, placeholder);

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
    setPosition(
      Math.max(
        0,
        options.findIndex((option) => option.id === activeId),
      ),
    );
    setOpen(true);
  };

  const finish = () => {
    setOpen(false);
    triggerRef.current?.focus();
  };

  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = menuMove(event.key, position, options.length);
    if (event.key === "Escape") {
      event.preventDefault();
      finish();
    } else if (next !== undefined) {
      event.preventDefault();
      setPosition(next);
    }
  };

  const trigger = (
    <button
      {...triggerProps}
      aria-label={ariaLabel}
      data-testid={triggerTestId}
      onClick={toggle}
      className={cn(
        "inline-flex min-w-0 items-center gap-1.5 rounded-[4px] px-1.5 text-desktop-xs",
        "text-text-secondary transition-colors duration-fast",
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
        <MenuPanel
          id={menuId}
          label={ariaLabel}
          data-testid={menuTestId}
          onKeyDown={onMenuKeyDown}
          className="bottom-full left-0 mb-1.5 min-w-[200px]"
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
                className={cn(MENU_ITEM, MENU_ITEM_LIT)}
              >
                <span className="inline-flex size-3.5 shrink-0 items-center justify-center">
                  {checked && <Check size={14} strokeWidth={2} aria-hidden="true" />}
                </span>
                <span className="min-w-0 flex-1 truncate">{option.label}</span>
              </button>
            );
          })}
        </MenuPanel>
      )}
    </div>
  );
}
