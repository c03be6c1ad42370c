import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useId,
  useRef,
  useState,
  type KeyboardEvent,
  type ReactNode,
} from "react";

import { cn } from "../../kit/cn";
import { CONTROL_FOCUS } from "../../kit/fields";
import { Tooltip } from "../../kit/Tooltip";
import { useOutsidePress } from "./useOutsidePress";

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
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const panelId = useId();

  const close = useCallback(() => {
    // The focus would be lost with the panel; a dialog opened by the item takes it later.
    if (panelRef.current?.contains(document.activeElement)) triggerRef.current?.focus();
    setOpen(false);
  }, []);
  useOutsidePress(rootRef, open, () => setOpen(false));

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
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    const next: Record<string, number> = {
      ArrowDown: (at + 1) % items.length,
      ArrowUp: (at - 1 + items.length) % items.length,
      Home: 0,
      End: items.length - 1,
    };
    if (!(event.key in next)) return;
    event.preventDefault();
    items[next[event.key]].focus();
  };

  return (
    <div ref={rootRef} className={cn("relative flex items-center", className)}>
      <Tooltip content={title ?? label} placement="bottom">
        <button
          ref={triggerRef}
          type="button"
          aria-label={label}
          aria-haspopup="menu"
          aria-expanded={open}
          aria-controls={open ? panelId : undefined}
          data-state={open ? "open" : "closed"}
          data-testid={triggerTestId}
          onClick={() => setOpen((was) => !was)}
          onKeyDown={(event) => {
            if (event.key === "Escape" && open) setOpen(false);
          }}
          className={cn(
            "inline-flex shrink-0 items-center justify-center transition-colors",
            "duration-[var(--duration-fast)]",
            CONTROL_FOCUS,
            triggerClassName,
          )}
        >
          {trigger}
        </button>
      </Tooltip>
      {open && (
        <div
          ref={panelRef}
          id={panelId}
          role="menu"
          aria-label={label}
          data-testid={contentTestId}
          onKeyDown={onPanelKeyDown}
          className={cn(
            "absolute right-0 top-full z-[var(--z-dropdown)] mt-1.5",
            "min-w-[220px] max-w-[calc(100vw-24px)] rounded-[var(--ah-radius-surface)] p-1",
            "border border-border-default bg-surface-overlay",
            "text-desktop-sm text-text-primary shadow-[var(--shadow-console-md)]",
          )}
        >
          <CloseMenu.Provider value={close}>{children}</CloseMenu.Provider>
        </div>
      )}
    </div>
  );
}

export interface TitlebarMenuItemProps {
  children: ReactNode;
  icon?: ReactNode;
  /** Called before the menu closes; without it (or when disabled) the item does nothing. */
  onSelect?: () => void;
  disabled?: boolean;
  "data-testid"?: string;
}

/** An entry of a title bar menu. */
export function TitlebarMenuItem({
  children,
  icon,
  onSelect,
  disabled = false,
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
        "flex w-full items-center gap-2 rounded-[var(--ah-radius-data)] px-2 py-1.5 text-left",
        "outline-none transition-colors duration-[var(--duration-fast)]",
        "[&>svg]:shrink-0 [&>svg]:text-text-tertiary",
        disabled
          ? "cursor-default text-text-tertiary opacity-60"
          : "hover:bg-text-primary/7 focus:bg-text-primary/7",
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
