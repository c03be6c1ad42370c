import type { ReactNode } from "react";

import { cn } from "../../kit/cn.ts";
import { PaneBoundary } from "../errors/PaneBoundary.tsx";
import { BRIEF_PING } from "../../kit/motion.ts";
import { BOTTOM_BAR } from "../../kit/windowArea.ts";
import type { BridgeStatusWord } from "../types.ts";
import { bridgeCase, type BridgeCase } from "./bridgeCase.ts";
import { useOnlineShownMark } from "./onlineShownMark.ts";

export interface StatusBarProps {
  bridgeStatus: BridgeStatusWord;
  showWhenHealthy?: boolean;
  start?: ReactNode;
  leftSlot?: ReactNode;
  centerSlot?: ReactNode;
  end?: ReactNode;
  rightSlot?: ReactNode;
  className?: string;
}

const INDICATOR: Record<BridgeCase, { dot: string; label: string; pulse: boolean }> = {
  online: { dot: "bg-status-success", label: "Bridge online", pulse: false },
  degraded: { dot: "bg-status-warning", label: "Realtime offline", pulse: false },
  connecting: { dot: "bg-status-warning", label: "Bridge connecting…", pulse: true },
  offline: { dot: "bg-status-error", label: "Bridge offline", pulse: false },
};

function BridgeIndicator({
  status,
  showWhenHealthy,
}: {
  status: BridgeCase;
  showWhenHealthy: boolean;
}) {
  const { dot, label, pulse } = INDICATOR[status];
  const showLabel = status !== "online" || showWhenHealthy;
  useOnlineShownMark(status === "online");
  return (
    <span
      data-testid="status-bar-bridge"
      data-status={status}
      role="status"
      aria-label={label}
      title={label}
      className="inline-flex shrink-0 items-center gap-1.5"
    >
      <span aria-hidden className="relative inline-flex size-1.5">
        {pulse && (
          <span className={cn("absolute inset-0 rounded-full opacity-70", BRIEF_PING, dot)} />
        )}
        <span className={cn("relative inline-flex size-full rounded-full", dot)} />
      </span>
      {showLabel && <span className="whitespace-nowrap">{label}</span>}
    </span>
  );
}

/** The frame's bottom line: the Bridge indicator and the slots given. */
export function StatusBar({
  bridgeStatus,
  showWhenHealthy = false,
  start,
  leftSlot,
  centerSlot,
  end,
  rightSlot,
  className,
}: StatusBarProps) {
  return (
    <footer
      data-testid="status-bar"
      {...BOTTOM_BAR}
      className={cn(
        "flex h-6 shrink-0 select-none items-center gap-3 px-3",
        "border-t border-shell-border bg-surface-panel",
        "text-desktop-xs text-text-secondary",
        className,
      )}
    >
      <div data-testid="status-bar-start" className="flex shrink-0 items-center gap-3">
        <BridgeIndicator status={bridgeCase(bridgeStatus)} showWhenHealthy={showWhenHealthy} />
        <PaneBoundary pane="status bar" slot>
          {start ?? leftSlot}
        </PaneBoundary>
      </div>
      <div className="min-w-0 flex-1 truncate text-center">
        <PaneBoundary pane="status bar" slot>
          {centerSlot}
        </PaneBoundary>
      </div>
      <div data-testid="status-bar-end" className="flex shrink-0 items-center gap-3">
        <PaneBoundary pane="status bar" slot>
          {end ?? rightSlot}
        </PaneBoundary>
      </div>
    </footer>
  );
}
