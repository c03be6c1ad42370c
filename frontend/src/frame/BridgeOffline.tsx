import type { ReactNode } from "react";
import { RefreshCw, Unplug } from "lucide-react";
import { Button } from "../kit/Button.tsx";
import { cn } from "../kit/cn.ts";
import { SupportLink } from "../kit/SupportLink.tsx";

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

const LINK =
  "text-desktop-sm text-[color:var(--shell-accent-current)] underline-offset-2 " +
  "hover:underline focus-visible:underline";

const CODE =
  "rounded-[var(--ah-radius-data)] bg-surface-editor px-1.5 py-0.5 font-mono text-text-secondary";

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
  return (
    <div
      role="alert"
      className={cn(
        "flex min-h-[50vh] flex-col items-center justify-center gap-desktop-sm px-8 py-10",
        "text-center",
        className,
      )}
    >
      <Unplug size={32} strokeWidth={1.5} aria-hidden className="text-text-tertiary" />
      <h2 className="text-desktop-xl font-semibold text-text-primary">
        {`${appName} can’t reach the Bridge`}
      </h2>
      <div className="max-w-[28rem] text-desktop-sm text-text-secondary">
        {description ?? defaultDescription(appName)}
      </div>
      {port !== undefined && (
        <p className="flex items-center gap-2 text-desktop-xs text-text-tertiary">
          <span>Connection endpoint</span>
          <code className={CODE}>
            {`http://localhost:${port}`}
          </code>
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
          {onOpenSettings !== undefined && (
            <button type="button" className={LINK} onClick={onOpenSettings}>
              Open Bridge settings
            </button>
          )}
          {onCopyDiagnostics !== undefined && (
            <button type="button" className={LINK} onClick={onCopyDiagnostics}>
              Copy diagnostics
            </button>
          )}
        </div>
      )}
      <SupportLink subject={`${appName}: can't reach the Bridge`} />
    </div>
  );
}
