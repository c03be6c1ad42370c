import { X } from "lucide-react";
import { Dialog } from "radix-ui";
import {
  createContext,
  useContext,
  useLayoutEffect,
  useState,
  type ComponentPropsWithRef,
  type ReactNode,
} from "react";

import { classed } from "./classed";
import { cn } from "./cn";
import { CONTROL_FOCUS } from "./fields";
import { useProductAccent } from "./productAccent";

export type ModalSize = "sm" | "md" | "lg" | "xl";

/** The dialog's own props; the rest are the dialog element's. */
export interface ModalProps extends Omit<
  ComponentPropsWithRef<typeof Dialog.Content>,
  "title" | "children"
> {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title?: ReactNode;
  description?: ReactNode;
  size?: ModalSize;
  children?: ReactNode;
  /** A title for assistive technology only, used when there is no visible `title`. */
  srTitle?: string;
}

const SIZES: Record<ModalSize, string> = {
  sm: "max-w-[24rem]",
  md: "max-w-[28rem]",
  lg: "max-w-[32rem]",
  xl: "max-w-[42rem]",
};

const ModalLayerContext = createContext<HTMLElement | null>(null);

/** The open modal's layer element, for pop-overs that must show inside it; null outside one. */
export function useModalLayer(): HTMLElement | null {
  return useContext(ModalLayerContext);
}

/** The accent around the focused element, else the first one in the document. */
function accentInDocument(): string | null {
  const focused = document.activeElement;
  const around = focused?.closest("[data-product-accent]");
  const source = around ?? document.querySelector("[data-product-accent]");
  return source?.getAttribute("data-product-accent") || null;
}

/**
 * A modal dialog in a layer of its own. The layer carries the product accent, since it lies
 * outside the application frame.
 */
export function Modal({
  open,
  onOpenChange,
  title,
  description,
  size = "md",
  children,
  srTitle,
  className,
  ...rest
}: ModalProps) {
  const providedAccent = useProductAccent();
  const [foundAccent, setFoundAccent] = useState<string | null>(null);
  const [layer, setLayer] = useState<HTMLDivElement | null>(null);

  // Read on each opening, once the page is in place and before the dialog takes the focus
  // (it does so in a passive effect, after every layout effect).
  useLayoutEffect(() => {
    if (open && providedAccent === null) setFoundAccent(accentInDocument());
  }, [open, providedAccent]);
  const accent = providedAccent ?? foundAccent;
  const noDescription = description === undefined || description === null;
  // Without a description the dialog is described by nothing, unless the caller says otherwise.
  const described =
    noDescription && !("aria-describedby" in rest) ? { "aria-describedby": undefined } : {};

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <div ref={setLayer} data-product-accent={accent ?? undefined}>
          <ModalLayerContext.Provider value={layer}>
            <Dialog.Overlay className="fixed inset-0 z-overlay bg-scrim" />
            <Dialog.Content
              {...rest}
              {...described}
              className={cn(
                "fixed left-1/2 top-1/2 z-modal -translate-x-1/2 -translate-y-1/2",
                "w-[calc(100vw-2rem)] max-h-[calc(100vh-2rem)] overflow-y-auto",
                SIZES[size],
                "rounded-modal border border-border-default",
                "bg-surface-overlay p-6 text-shell-fg",
                "shadow-console-lg focus:outline-none",
                className,
              )}
            >
              {title !== undefined && title !== null ? (
                <Dialog.Title
                  className={cn("mb-1 pr-8 text-desktop-lg font-semibold", "text-text-primary")}
                >
                  {title}
                </Dialog.Title>
              ) : (
                srTitle && <Dialog.Title className="sr-only">{srTitle}</Dialog.Title>
              )}
              {!noDescription && (
                <Dialog.Description className="mb-4 text-desktop-sm text-text-secondary">
                  {description}
                </Dialog.Description>
              )}
              {children}
              <Dialog.Close
                className={cn(
                  "absolute right-4 top-4 inline-flex items-center justify-center rounded",
                  "text-text-secondary hover:text-text-primary",
                  "transition-colors duration-fast ease-default",
                  CONTROL_FOCUS,
                )}
              >
                <X className="size-4" aria-hidden="true" />
                <span className="sr-only">Close</span>
              </Dialog.Close>
            </Dialog.Content>
          </ModalLayerContext.Provider>
        </div>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The modal's row of actions, aligned to the end. */
export const ModalFooter = classed(
  "div",
  "mt-6 flex items-center justify-end gap-2 border-t border-shell-border pt-4",
);
