import type { ReactNode } from "react";
import { RefreshCw, Unplug } from "lucide-react";
import { startFailureText, useBridgeStartFailure } from "../bridge/startFailure.ts";
import { Button } from "../kit/Button.tsx";
import { ProblemLink, ProblemView } from "./ProblemView.tsx";

export interface BridgeOfflineProps {
  appName: string;
  description?: ReactNode;
  port?: number;
  onStartBridge?: () => void;
  onRetry?: () => void;
  onOpenSettings?: () => void;
  onCopyDiagnostics?: () => void;
  className?: string;
}

const CODE = "rounded-data bg-surface-editor px-1.5 py-0.5 font-mono text-text-secondary";
const REASON = "max-w-[28rem] text-desktop-sm font-medium text-status-error";

function defaultDescription(appName: string): string {
  return (
    "The local Bridge service is unavailable. Start it or verify the connection settings to " +
    `continue in ${appName}.`
  );
}

/** What a view shows instead of its content while the local Bridge does not answer. */
export function BridgeOffline({
  appName,
  description,
  port,
  onStartBridge,
  onRetry,
  onOpenSettings,
  onCopyDiagnostics,
  className,
}: BridgeOfflineProps) {
  const hasStart = onStartBridge !== undefined;
  // Where the host could not start the Bridge, nothing ever listened at the port: say why.
  const startFailure = useBridgeStartFailure();
  return (
    <ProblemView
      icon={<Unplug size={32} strokeWidth={1.5} aria-hidden className="text-text-tertiary" />}
      title={`${appName} can’t reach the Bridge`}
      description={description ?? defaultDescription(appName)}
      supportSubject={`${appName}: can't reach the Bridge`}
      className={className}
    >
      {startFailure !== null && (
        <p data-testid="bridge-start-failure" className={REASON}>
          {startFailureText(startFailure)}
        </p>
      )}
      {port !== undefined && startFailure === null && (
        <p className="flex items-center gap-2 text-desktop-xs text-text-tertiary">
          <span>Connection endpoint</span>
          <code className={CODE}>{`http://localhost:${port}`}</code>
        </p>
      )}
      {(hasStart || onRetry !== undefined) && (
        <div className="mt-2 flex items-center gap-2">
          {hasStart && (
            <Button variant="primary" onClick={onStartBridge}>
              Start Bridge
            </Button>
          )}
          {onRetry !== undefined && (
            <Button
              variant={hasStart ? "secondary" : "primary"}
              leftIcon={<RefreshCw aria-hidden />}
              onClick={onRetry}
            >
              Retry
            </Button>
          )}
        </div>
      )}
      {(onOpenSettings !== undefined || onCopyDiagnostics !== undefined) && (
        <div className="flex items-center gap-4">
          <ProblemLink onClick={onOpenSettings}>Open Bridge settings</ProblemLink>
          <ProblemLink onClick={onCopyDiagnostics}>Copy diagnostics</ProblemLink>
        </div>
      )}
    </ProblemView>
  );
}
