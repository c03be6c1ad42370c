import { RefreshCw, TriangleAlert, WifiOff } from "lucide-react";
import type { ReactNode } from "react";

import { startFailureText, useBridgeStartFailure } from "../../bridge/startFailure.ts";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { BUSY_SPIN } from "../../kit/motion.ts";
import { SupportLink } from "../../kit/SupportLink.tsx";
import type { BridgeStatusWord } from "../types.ts";
import { bridgeCase, type BridgeCase } from "./bridgeCase.ts";

export interface BridgeErrorBannerProps {
  bridgeStatus: BridgeStatusWord;
  bridgePort?: number;
  onRetry?: () => void;
  onCopyDiagnostics?: () => void;
  offlineMessage?: string;
  className?: string;
}

const BAR = "flex min-h-9 shrink-0 items-center gap-2.5 border-b px-4 py-1.5 text-desktop-sm";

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

type BannerCase = Exclude<BridgeCase, "online">;

// Per case: the role the line announces with, its colours and its icon.
const LOOK: Record<BannerCase, { role: "status" | "alert"; tone: string; icon: ReactNode }> = {
  degraded: {
    role: "status",
    tone: "border-status-warning/30 bg-status-warning/8 text-status-warning",
    icon: <WifiOff size={16} aria-hidden className="shrink-0" />,
  },
  connecting: {
    role: "status",
    tone: "bg-surface-panel text-text-secondary",
    icon: <RefreshCw size={16} aria-hidden className={cn("shrink-0", BUSY_SPIN)} />,
  },
  offline: {
    role: "alert",
    tone: "border-status-error/30 bg-status-error/8 text-status-error",
    icon: <TriangleAlert size={16} aria-hidden className="shrink-0" />,
  },
};

function OfflineMessage({
  offlineMessage,
  bridgePort,
  startFailure,
}: BridgeErrorBannerProps & { startFailure: string | null }) {
  if (startFailure !== null) {
    // Nothing ever listened at the port: the host's reason instead.
    return (
      <>
        <span data-testid="bridge-error-banner-message">{startFailureText(startFailure)}</span>{" "}
        <SupportLink className="ml-1" />
      </>
    );
  }
  return (
    <>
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
    </>
  );
}

/** The line above the page while the Bridge is not fully reachable. */
export function BridgeErrorBanner(props: BridgeErrorBannerProps) {
  const { bridgeStatus, onRetry, onCopyDiagnostics, className } = props;
  const status = bridgeCase(bridgeStatus);
  const startFailure = useBridgeStartFailure();
  if (status === "online") return null;
  const look = LOOK[status];

  return (
    <div
      data-testid="bridge-error-banner"
      data-status={status}
      role={look.role}
      className={cn(BAR, look.tone, className)}
    >
      {look.icon}
      <span className="min-w-0 flex-1">
        {status === "degraded" &&
          "Live updates paused — the Bridge is connected but the realtime stream is offline."}
        {status === "connecting" && "Reconnecting to Bridge…"}
        {status === "offline" && <OfflineMessage {...props} startFailure={startFailure} />}
      </span>
      {status === "offline" && onCopyDiagnostics !== undefined && (
        <Button variant="ghost" size="sm" className={ACTION} onClick={onCopyDiagnostics}>
          Copy diagnostics
        </Button>
      )}
      {status !== "connecting" && onRetry !== undefined && <RetryButton onRetry={onRetry} />}
    </div>
  );
}
