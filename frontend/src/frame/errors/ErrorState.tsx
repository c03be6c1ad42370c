import { RefreshCw, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "../../kit/Button.tsx";
import { ProblemLink, ProblemView } from "../ProblemView.tsx";

export interface ErrorStateProps {
  title?: string;
  description?: ReactNode;
  onRetry?: () => void;
  retryLabel?: string;
  onCopyDiagnostics?: () => void;
  className?: string;
  /** Further actions, after the retry button. */
  children?: ReactNode;
}

const WARNING_ICON = (
  <TriangleAlert size={32} strokeWidth={1.5} aria-hidden className="text-status-warning" />
);

/** What a view shows in place of its content after an unexpected failure. */
export function ErrorState({
  title = "Something went wrong",
  description = "An unexpected error interrupted this view. Your data is safe — try again.",
  onRetry,
  retryLabel = "Try again",
  onCopyDiagnostics,
  className,
  children,
}: ErrorStateProps) {
  return (
    <ProblemView
      icon={WARNING_ICON}
      title={title}
      description={description}
      supportSubject={title}
      className={className}
    >
      {onRetry !== undefined && (
        <Button
          className="mt-2"
          variant="primary"
          leftIcon={<RefreshCw aria-hidden />}
          onClick={onRetry}
        >
          {retryLabel}
        </Button>
      )}
      {children}
      <ProblemLink onClick={onCopyDiagnostics}>Copy diagnostics</ProblemLink>
    </ProblemView>
  );
}
