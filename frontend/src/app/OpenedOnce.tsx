import { Suspense, useState, type ReactNode } from "react";
import { ErrorBoundary } from "../frame/errors/ErrorBoundary.tsx";

export interface OpenedOnceProps {
  open: boolean;
  children: ReactNode;
}

/**
 * Renders a dialog loaded from its own script from the first time it opens on, and keeps it
 * mounted afterwards so it closes as it always does. Nothing shows while the script loads; one
 * that fails to load leaves the frame as it is.
 */
export function OpenedOnce({ open, children }: OpenedOnceProps) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  if (!opened) return null;
  return (
    <ErrorBoundary fallback={null}>
      <Suspense fallback={null}>{children}</Suspense>
    </ErrorBoundary>
  );
}
