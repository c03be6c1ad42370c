import { useId, useRef, useState, type KeyboardEvent, type ReactNode, type Ref } from "react";

import { cn } from "../../kit/cn";
import { useOutsidePress } from "./useOutsidePress";

/** The look of an entry in a frame menu; hover and keyboard focus light it the same. */
export const MENU_ITEM = cn(
  "flex w-full items-center gap-2 rounded-data px-2 py-1.5 text-left",
  "outline-none transition-colors duration-fast",
);

export const MENU_ITEM_LIT = "hover:bg-text-primary/7 focus:bg-text-primary/7";

/**
 * The entry a menu key leads to from entry `at` of `count` (arrows wrap around); undefined for a
 * key that moves nothing.
 */
export function menuMove(key: string, at: number, count: number): number | undefined {
  if (count === 0) return undefined;
  switch (key) {
    case "ArrowDown":
      return (at + 1) % count;
    case "ArrowUp":
      return (at - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return undefined;
  }
}

/**
 * A menu's open state with its trigger's ARIA wiring; a mouse press outside `rootRef` closes it.
 */
export function useMenuPopover() {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuId = useId();
  useOutsidePress(rootRef, open, () => setOpen(false));
  const triggerProps = {
    ref: triggerRef,
    type: "button",
    "aria-haspopup": "menu",
    "aria-expanded": open,
    "aria-controls": open ? menuId : undefined,
  } as const;
  return { open, setOpen, rootRef, triggerRef, menuId, triggerProps };
}

export interface MenuPanelProps {
  id: string;
  label?: string;
  onKeyDown: (event: KeyboardEvent<HTMLDivElement>) => void;
  /** Where the panel sits against its trigger. */
  className: string;
  ref?: Ref<HTMLDivElement>;
  "data-testid"?: string;
  children: ReactNode;
}

/** The floating surface of a frame menu. */
export function MenuPanel({
  id,
  label,
  onKeyDown,
  className,
  ref,
  "data-testid": testId,
  children,
}: MenuPanelProps) {
  return (
    <div
      ref={ref}
      id={id}
      role="menu"
      aria-label={label}
      data-testid={testId}
      onKeyDown={onKeyDown}
      className={cn(
        "absolute z-dropdown rounded-surface p-1",
        "border border-border-default bg-surface-overlay",
        "text-desktop-sm text-text-primary shadow-console-md",
        className,
      )}
    >
      {children}
    </div>
  );
}
