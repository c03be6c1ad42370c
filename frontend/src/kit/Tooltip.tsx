import { Tooltip as TooltipPrimitive } from "radix-ui";
import type { ComponentPropsWithRef, ReactElement, ReactNode } from "react";

import { cn } from "./cn";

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

/** A hint shown beside its trigger on hover or focus, with an optional key cap. */
export function Tooltip({
  content,
  children,
  delay = 300,
  placement = "top",
  shortcut,
  className,
  ...rest
}: TooltipProps) {
  // A provider of its own, so each tooltip keeps its own delay.
  return (
    <TooltipPrimitive.Provider delayDuration={delay}>
      <TooltipPrimitive.Root>
        <TooltipPrimitive.Trigger asChild>{children}</TooltipPrimitive.Trigger>
        <TooltipPrimitive.Portal>
          <TooltipPrimitive.Content
            sideOffset={4}
            {...rest}
            side={placement}
            className={cn(
              "z-[var(--z-tooltip)] flex items-center rounded-[var(--ah-radius-data)] px-3 py-1.5",
              "bg-surface-overlay text-desktop-xs text-text-primary",
              "shadow-[var(--shadow-console-md)]",
              className,
            )}
          >
            {content}
            {shortcut && (
              <kbd
                className={cn(
                  "ml-2 rounded border border-[var(--shell-border)] px-1.5 py-0.5",
                  "bg-surface-overlay/60 text-text-secondary",
                  "font-[family-name:var(--console-font-mono)] font-normal",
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
