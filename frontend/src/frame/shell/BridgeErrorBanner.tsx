import { RefreshCw, TriangleAlert, WifiOff } from "lucide-react";

import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { BUSY_SPIN } from "../../kit/motion.ts";
import { SupportLink } from "../../kit/SupportLink.tsx";
import type { BridgeStatusWord } from "../types.ts";
import { bridgeCase } from "./bridgeCase.ts";

export interface BridgeErrorBannerProps {
  bridgeStatus: BridgeStatusWord;
  bridgePort?: number;
  onRetry?: () => void;
  onCopyDiagnostics?: () => void;
  offlineMessage?: string;
  className?: string;
}

const BAR =
  "flex min-h-9 shrink-0 items-center gap-2.5 border-b px-4 py-1.5 text-desktop-sm";

const ACTION = "h-7 px-2.5 text-desktop-xs";

function RetryButton({ onRetry }: { onRetry: () => void }) {
  return (
    <Button
      variant="secondary"
      size="sm"
      className={ACTION}
      leftIcon={<RefreshCw aria-hidden />}
      onClick={onRetry}
    >
      Retry
    </Button>
  );
}

/** The line above the page while the Bridge is not fully reachable. */
export function BridgeErrorBanner({
  bridgeStatus,
  bridgePort,
  onRetry,
  onCopyDiagnostics,
  offlineMessage,
  className,
}: BridgeErrorBannerProps) {
  const status = bridgeCase(bridgeStatus);
  if (status === "online") return null;

  if (status === "degraded") {
    return (
      <div
        data-testid="bridge-error-banner"
        data-status={status}
        role="status"
        className={cn(
          BAR,
          "border-status-warning/30 bg-status-warning/8",
          "text-status-warning",
          className,
        )}
      >
        <WifiOff size={16} aria-hidden className="shrink-0" />
        <span className="min-w-0 flex-1">
          Live updates paused — the Bridge is connected but the realtime stream is offline.
        </span>
        {onRetry !== undefined && <RetryButton onRetry={onRetry} />}
      </div>
    );
  }

  if (status === "connecting") {
    return (
      <div
        data-testid="bridge-error-banner"
        data-status={status}
        role="status"
        className={cn(BAR, "bg-surface-panel text-text-secondary", className)}
      >
        <RefreshCw size={16} aria-hidden className={cn("shrink-0", BUSY_SPIN)} />
        <span className="min-w-0 flex-1">Reconnecting to Bridge…</span>
      </div>
    );
  }

  return (
    <div
      data-testid="bridge-error-banner"
      data-status={status}
      role="alert"
      className={cn(
        BAR,
        "border-status-error/30 bg-status-error/8",
        "text-status-error",
        className,
      )}
    >
      <TriangleAlert size={16} aria-hidden className="shrink-0" />
      <span className="min-w-0 flex-1">
        <span data-testid="bridge-error-banner-message">
          {offlineMessage ?? "Can't reach the Bridge"}
          {bridgePort !== undefined && (
            <>
              {" on "}
              <code className="text-text-primary">{`http://localhost:${bridgePort}`}</code>
            </>
          )}
          .
        </span>{" "}
        <SupportLink className="ml-1" />
      </span>
      {onCopyDiagnostics !== undefined && (
        <Button variant="ghost" size="sm" className={ACTION} onClick={onCopyDiagnostics}>
          Copy diagnostics
        </Button>
      )}
      {onRetry !== undefined && <RetryButton onRetry={onRetry} />}
    </div>
  );
}
