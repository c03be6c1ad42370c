import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useRef,
  type KeyboardEvent,
  type ReactNode,
} from "react";

import { cn } from "../../kit/cn";
import { CONTROL_FOCUS } from "../../kit/fields";
import { IconButton } from "../IconButton";
import { MENU_ITEM, MENU_ITEM_LIT, MenuPanel, menuMove, useMenuPopover } from "./MenuPopover";

const CloseMenu = createContext<() => void>(() => {});

const ENABLED_ITEM = '[role="menuitem"]:not([aria-disabled="true"])';

export interface TitlebarMenuProps {
  /** The trigger's accessible name. */
  label: string;
  /** The trigger's tooltip; the label when absent. */
  title?: string;
  /** What the trigger shows (an icon, an avatar). */
  trigger: ReactNode;
  triggerTestId?: string;
  contentTestId?: string;
  triggerClassName?: string;
  className?: string;
  children: ReactNode;
}

/**
 * A trigger with a menu panel below it, aligned to its right edge. The panel closes on a mouse
 * press outside, on Escape and after an enabled item was chosen.
 */
export function TitlebarMenu({
  label,
  title,
  trigger,
  triggerTestId,
  contentTestId,
  triggerClassName,
  className,
  children,
}: TitlebarMenuProps) {
  const { open, setOpen, rootRef, triggerRef, menuId, triggerProps } = useMenuPopover();
  const panelRef = useRef<HTMLDivElement>(null);

  const close = useCallback(() => {
    // The focus would be lost with the panel; a dialog opened by the item takes it later.
    if (panelRef.current?.contains(document.activeElement)) triggerRef.current?.focus();
    setOpen(false);
  }, [setOpen, triggerRef]);

  useEffect(() => {
    if (open) panelRef.current?.querySelector<HTMLElement>(ENABLED_ITEM)?.focus();
  }, [open]);

  const onPanelKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      event.preventDefault();
      setOpen(false);
      triggerRef.current?.focus();
      return;
    }
    const items = Array.from(panelRef.current?.querySelectorAll<HTMLElement>(ENABLED_ITEM) ?? []);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next = menuMove(event.key, at, items.length);
    if (next === undefined) return;
    event.preventDefault();
    items[next].focus();
  };

  return (
    <div ref={rootRef} className={cn("relative flex items-center", className)}>
      <IconButton
        {...triggerProps}
        label={label}
        hint={title}
        tooltip={{ placement: "bottom" }}
        data-state={open ? "open" : "closed"}
        data-testid={triggerTestId}
        onClick={() => setOpen((was) => !was)}
        onKeyDown={(event) => {
          if (event.key === "Escape" && open) setOpen(false);
        }}
        className={cn(
          "inline-flex shrink-0 items-center justify-center",
          CONTROL_FOCUS,
          triggerClassName,
        )}
      >
        {trigger}
      </IconButton>
      {open && (
        <MenuPanel
          ref={panelRef}
          id={menuId}
          label={label}
          data-testid={contentTestId}
          onKeyDown={onPanelKeyDown}
          className="right-0 top-full mt-1.5 min-w-[220px] max-w-[calc(100vw-24px)]"
        >
          <CloseMenu.Provider value={close}>{children}</CloseMenu.Provider>
        </MenuPanel>
      )}
    </div>
  );
}

export interface TitlebarMenuItemProps {
  children: ReactNode;
  icon?: ReactNode;
  /** Called before the menu closes; without it the item is disabled. */
  onSelect?: () => void;
  disabled?: boolean;
  "data-testid"?: string;
}

/** An entry of a title bar menu. */
export function TitlebarMenuItem({
  children,
  icon,
  onSelect,
  disabled = onSelect === undefined,
  "data-testid": testId,
}: TitlebarMenuItemProps) {
  const close = useContext(CloseMenu);
  return (
    <button
      type="button"
      role="menuitem"
      tabIndex={-1}
      aria-disabled={disabled || undefined}
      data-disabled={disabled || undefined}
      data-testid={testId}
      onClick={() => {
        if (disabled) return;
        onSelect?.();
        close();
      }}
      className={cn(
        MENU_ITEM,
        "[&>svg]:shrink-0 [&>svg]:text-text-tertiary",
        disabled ? "cursor-default text-text-tertiary opacity-60" : MENU_ITEM_LIT,
      )}
    >
      {icon}
      <span className="min-w-0 flex-1 truncate">{children}</span>
    </button>
  );
}

export function TitlebarMenuSeparator() {
  return <div role="separator" className="mx-1 my-1 h-px bg-border-subtle" />;
}

export function TitlebarMenuHeading({ children }: { children: ReactNode }) {
  return (
    <div
      role="presentation"
      className={cn(
        "px-2 pb-0.5 pt-1.5 text-desktop-xs font-medium uppercase tracking-wider",
        "text-text-tertiary",
      )}
    >
      {children}
    </div>
  );
}
