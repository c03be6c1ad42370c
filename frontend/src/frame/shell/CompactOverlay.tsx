import { useRef, type KeyboardEvent, type ReactNode } from "react";

import { cn } from "../../kit/cn.ts";
import { useFocusTrap } from "./focusTrap.ts";

export interface CompactOverlayProps {
  label: string;
  testId: string;
  backdropTestId: string;
  onBackdropClick: () => void;
  onKeyDown?: (event: KeyboardEvent<HTMLDivElement>) => void;
  /** Stacking: the activity bar lies above the right panel. */
  layer: "panel" | "sidebar";
  className?: string;
  children: ReactNode;
  "data-layout"?: string;
}

const LAYERS = {
  panel: { backdrop: "z-30", dialog: "z-[31]" },
  sidebar: { backdrop: "z-[32]", dialog: "z-[33]" },
} as const;

/** A modal pane over the compact layout's body, with its backdrop; it holds the focus. */
export function CompactOverlay({
  label,
  testId,
  backdropTestId,
  onBackdropClick,
  onKeyDown,
  layer,
  className,
  children,
  "data-layout": layout,
}: CompactOverlayProps) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusTrap(ref, true);
  return (
    <>
      <div
        aria-hidden
        data-testid={backdropTestId}
        onClick={onBackdropClick}
        className={cn("absolute inset-0 bg-scrim backdrop-blur-[1px]", LAYERS[layer].backdrop)}
      />
      <div
        ref={ref}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        tabIndex={-1}
        data-testid={testId}
        data-layout={layout}
        onKeyDown={onKeyDown}
        className={cn(
          "absolute inset-y-0 flex flex-col bg-surface-panel shadow-console-lg",
          "focus:outline-none",
          LAYERS[layer].dialog,
          className,
        )}
      >
        {children}
      </div>
    </>
  );
}
