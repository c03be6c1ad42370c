import { RefreshCw, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { SupportLink } from "../../kit/SupportLink.tsx";

export interface ErrorStateProps {
  title?: string;
  description?: ReactNode;
  onRetry?: () => void;
  retryLabel?: string;
  onCopyDiagnostics?: () => void;
  className?: string;
}

const LINK =
  "text-desktop-sm text-[color:var(--shell-accent-current)] underline-offset-2 " +
  "hover:underline focus-visible:underline";

/** What a view shows in place of its content after an unexpected failure. */
export function ErrorState({
  title = "Something went wrong",
  description = "An unexpected error interrupted this view. Your data is safe — try again.",
  onRetry,
  retryLabel = "Try again",
  onCopyDiagnostics,
  className,
}: ErrorStateProps) {
  return (
    <div
      role="alert"
      className={cn(
        "flex min-h-[50vh] flex-col items-center justify-center gap-desktop-sm px-8 py-10",
        "text-center",
        className,
      )}
    >
      <TriangleAlert size={32} strokeWidth={1.5} aria-hidden className="text-status-warning" />
      <h2 className="text-desktop-xl font-semibold text-text-primary">{title}</h2>
      <div className="max-w-[28rem] text-desktop-sm text-text-secondary">{description}</div>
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
      {onCopyDiagnostics !== undefined && (
        <button type="button" className={LINK} onClick={onCopyDiagnostics}>
          Copy diagnostics
        </button>
      )}
      <SupportLink subject={title} />
    </div>
  );
}
