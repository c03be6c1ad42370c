import { StatusDot, type StatusDotStatus } from "../kit/StatusDot";
import { cn } from "../kit/cn";
import { BRIDGE_NOUN } from "./constants";
import { useBridgeStatus, type BridgeStatusWord } from "./useBridgeStatus";

const DOT: Record<BridgeStatusWord, StatusDotStatus> = {
  connecting: "unknown",
  online: "healthy",
  offline: "down",
};

const WORD: Record<BridgeStatusWord, string> = {
  connecting: "connecting",
  online: "online",
  offline: "offline",
};

/** Whether the Bridge answers, at the address the host reports. */
export function BridgeIndicator({ className }: { className?: string }) {
  const { bridgeStatus, baseUrl } = useBridgeStatus();
  return (
    <p
      data-testid="bridge-indicator"
      data-status={bridgeStatus}
      role="status"
      className={cn(
        "inline-flex items-center gap-2 text-desktop-xs text-text-secondary",
        className,
      )}
    >
      <StatusDot status={DOT[bridgeStatus]} pulse={bridgeStatus === "connecting"} />
      <span>
        {BRIDGE_NOUN} {WORD[bridgeStatus]}
      </span>
      <code className="font-mono">{baseUrl}</code>
    </p>
  );
}
