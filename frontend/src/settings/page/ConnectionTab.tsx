import { RefreshCw } from "lucide-react";
import { startFailureText, useBridgeStartFailure } from "../../bridge/startFailure.ts";
import { useBridgeStatus, type BridgeStatusWord } from "../../bridge/useBridgeStatus.ts";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardHeader, CardTitle } from "../../kit/Card.tsx";
import { StatusDot, type StatusDotStatus } from "../../kit/StatusDot.tsx";

export type ConnectionStatusWord = BridgeStatusWord | "degraded";

interface StatusView {
  dot: StatusDotStatus;
  label: string;
  description: string;
}

const STATUS: Record<ConnectionStatusWord, StatusView> = {
  online: {
    dot: "healthy",
    label: "Online",
    description:
      "Connected to Aldrem.Bridge — schema introspection, learning, generation, and seeding run locally.",
  },
  offline: {
    dot: "down",
    label: "Offline",
    description: "Bridge sidecar is not reachable. Generation and seeding need the local Bridge.",
  },
  connecting: {
    dot: "degraded",
    label: "Connecting",
    description: "Attempting to reach the Bridge sidecar.",
  },
  degraded: {
    dot: "degraded",
    label: "Degraded",
    description: "Bridge sidecar is reachable but not fully healthy.",
  },
};

/** The Bridge's state at the base this page resolved, and a retry. */
export function ConnectionTab() {
  const { bridgeStatus, port, retry } = useBridgeStatus();
  const view = STATUS[bridgeStatus];
  // Offline because the host could not start the Bridge: its reason, and no port it never took.
  const hostFailure = useBridgeStartFailure();
  const startFailure = bridgeStatus === "offline" ? hostFailure : null;
  return (
    <Card data-testid="settings-connection" data-status={bridgeStatus}>
      <CardHeader>
        <CardTitle>Aldrem Bridge</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div role="status" className="flex items-start gap-3">
          <StatusDot status={view.dot} pulse={bridgeStatus === "connecting"} className="mt-1.5" />
          <div className="flex min-w-0 flex-col gap-1">
            <p className="text-desktop-sm font-medium text-text-primary">{view.label}</p>
            <p className="text-desktop-sm text-text-secondary">
              {startFailure === null ? view.description : startFailureText(startFailure)}
            </p>
          </div>
        </div>
        <dl className="grid grid-cols-[max-content_1fr] gap-x-6 gap-y-2 text-desktop-sm">
          <dt className="text-text-secondary">Port</dt>
          <dd className="font-mono">{startFailure === null ? `localhost:${port}` : "none"}</dd>
          <dt className="text-text-secondary">Service</dt>
          <dd>Aldrem.Bridge sidecar</dd>
        </dl>
        <div>
          <Button variant="secondary" size="sm" leftIcon={<RefreshCw />} onClick={retry}>
            Retry connection
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
