import { Tooltip as TooltipPrimitive } from "radix-ui";
import {
  useCallback,
  useEffect,
  useRef,
  useState,
  type ComponentPropsWithRef,
  type FocusEvent,
  type ReactElement,
  type ReactNode,
} from "react";

import { useKeyWatch, useShortcut } from "./chords/ChordContext";
import { cn } from "./cn";

// Focus moved by these keys shows the hint; focus moved by a pointer press, or by code that runs
// on another key (Enter, Space, Escape: a menu or dialog giving the focus back), does not.
const NAVIGATION_KEYS = new Set([
  "Tab",
  "ArrowUp",
  "ArrowDown",
  "ArrowLeft",
  "ArrowRight",
  "Home",
  "End",
]);

/** Whether the page's last key or pointer press was a navigation key. */
let byNavigationKey = false;

/** Follows the page's keys, through the keyboard registry, and its pointer presses. */
function useFocusOrigin(): void {
  useKeyWatch((event) => {
    byNavigationKey = NAVIGATION_KEYS.has(event.key);
  });
  useEffect(() => {
    const onPress = () => {
      byNavigationKey = false;
    };
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("mousedown", onPress, true);
    return () => {
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("mousedown", onPress, true);
    };
  }, []);
}

export type TooltipPlacement = "top" | "right" | "bottom" | "left";

type ContentProps = ComponentPropsWithRef<typeof TooltipPrimitive.Content>;

/** The hint's own props; the rest are the hint element's. */
export interface TooltipProps extends Omit<ContentProps, "content" | "children" | "side"> {
  content: ReactNode;
  /** The trigger: one element that takes a ref, rendered unchanged. */
  children: ReactElement;
  /** Milliseconds of hover or focus before it opens. */
  delay?: number;
  placement?: TooltipPlacement;
  shortcut?: string;
}

/**
 * A hint shown beside its trigger on hover, or on focus the keyboard moved there, with an optional
 * key cap. It closes when the trigger is pressed or the pointer leaves it, and stays closed while
 * a menu opened from the trigger is open (the trigger's `aria-expanded`).
 */
export function Tooltip({
  content,
  children,
  delay = 300,
  placement = "top",
  shortcut,
  className,
  ...rest
}: TooltipProps) {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const onOpenChange = useCallback((next: boolean) => {
    setOpen(next && triggerRef.current?.getAttribute("aria-expanded") !== "true");
  }, []);
  useFocusOrigin();
  // A prevented focus event keeps the primitive from opening the hint.
  const onFocus = (event: FocusEvent) => {
    if (!byNavigationKey) event.preventDefault();
  };
  // While shown, the hint takes Escape before the page's shortcuts and dialogs.
  useShortcut(
    {
      chord: "escape",
      scope: "layer",
      capture: true,
      anyModifiers: true,
      handler: () => setOpen(false),
    },
    open,
  );

  // A provider of its own, so each tooltip keeps its own delay.
  return (
    <TooltipPrimitive.Provider delayDuration={delay} disableHoverableContent>
      <TooltipPrimitive.Root open={open} onOpenChange={onOpenChange}>
        <TooltipPrimitive.Trigger ref={triggerRef} onFocus={onFocus} asChild>
          {children}
        </TooltipPrimitive.Trigger>
        <TooltipPrimitive.Portal>
          <TooltipPrimitive.Content
            sideOffset={4}
            {...rest}
            side={placement}
            className={cn(
              "z-tooltip flex items-center rounded-data px-3 py-1.5",
              "bg-surface-overlay text-desktop-xs text-text-primary",
              "shadow-console-md",
              className,
            )}
          >
            {content}
            {shortcut && (
              <kbd
                className={cn(
                  "ml-2 rounded border border-shell-border px-1.5 py-0.5",
                  "bg-surface-overlay/60 text-text-secondary",
                  "font-mono font-normal",
                  "text-desktop-xs tracking-wider",
                )}
              >
                {shortcut}
              </kbd>
            )}
            <TooltipPrimitive.Arrow className="fill-surface-overlay" />
          </TooltipPrimitive.Content>
        </TooltipPrimitive.Portal>
      </TooltipPrimitive.Root>
    </TooltipPrimitive.Provider>
  );
}
