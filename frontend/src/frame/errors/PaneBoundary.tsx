import type { ReactNode } from "react";
import { ErrorBoundary } from "./ErrorBoundary.tsx";
import { ErrorState } from "./ErrorState.tsx";

export interface PaneBoundaryProps {
  /** Names the pane in the console, e.g. "bottom dock". */
  pane: string;
  children?: ReactNode;
  /** A change clears the error (a new page, another tab). */
  resetKeys?: readonly unknown[];
  /** A pane too small for the error view (a status bar slot) shows nothing instead. */
  slot?: boolean;
}

/**
 * One pane of the frame that keeps its failure to itself: the error view takes the pane's place,
 * whose "Try again" renders it anew, and the rest of the window stays as it was.
 */
export function PaneBoundary({ pane, children, resetKeys, slot = false }: PaneBoundaryProps) {
  return (
    <ErrorBoundary
      resetKeys={resetKeys}
      onError={(error) => console.error(`[frame] the ${pane} failed`, error)}
      fallback={
        slot ? null : (_error, reset) => <ErrorState onRetry={reset} className="min-h-full" />
      }
    >
      {children}
    </ErrorBoundary>
  );
}
