import { useState, useSyncExternalStore } from "react";

import { saveTextFile } from "../../host/download.ts";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../kit/Card.tsx";
import { KpiStrip, type KpiTile } from "../../kit/KpiStrip.tsx";
import { cn } from "../../kit/cn.ts";
import { formatCount } from "../../kit/numbers.ts";
import { eventContract } from "../../shared/valueHistory/contract.ts";
import type { ValueReceipt } from "../../shared/valueHistory/receipt.ts";
import type { PaidValueHistory } from "../../shared/valueHistory/valueHistory.ts";

export interface PaidValueHistoryPanelProps {
  repository: PaidValueHistory;
  productName: string;
  /** Hands the exported text on as a file; saves it as JSON through the web view by default. */
  download?: (fileName: string, text: string) => void;
  className?: string;
}

const SHOWN = 10;

function saveJson(fileName: string, text: string): void {
  saveTextFile(fileName, text, "application/json");
}

function summaryTiles(receipts: readonly ValueReceipt[]): KpiTile[] {
  const first = receipts.filter((r) => eventContract(r.event).moment === "first").length;
  return [
    { id: "completed", label: "Completed outcomes", value: formatCount(receipts.length) },
    { id: "first", label: "First value moments", value: formatCount(first) },
    { id: "repeat", label: "Repeat value moments", value: formatCount(receipts.length - first) },
  ];
}

export function PaidValueHistoryPanel({
  repository,
  productName,
  download = saveJson,
  className,
}: PaidValueHistoryPanelProps) {
  const receipts = useSyncExternalStore(repository.subscribe, repository.getSnapshot);
  const [confirming, setConfirming] = useState(false);
  const empty = receipts.length === 0;

  const exportJson = () => {
    download(`${productName.toLowerCase()}-value-history.json`, repository.exportJson());
  };
  const clear = () => {
    setConfirming(false);
    repository.delete({ scope: "all" });
  };

  return (
    <Card className={cn("flex flex-col", className)}>
      <CardHeader>
        <CardTitle>Your value history</CardTitle>
        <CardDescription>
          {productName} keeps this content-free evidence on this device. It records completed
          outcomes, never messages, patient data, prompts, endpoints, or customer labels.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center gap-2">
          <Button variant="secondary" size="sm" disabled={empty} onClick={exportJson}>
            Export JSON
          </Button>
          {confirming && !empty ? (
            <>
              <Button variant="danger" size="sm" onClick={clear}>
                Confirm clear
              </Button>
              <Button variant="ghost" size="sm" onClick={() => setConfirming(false)}>
                Cancel
              </Button>
            </>
          ) : (
            <Button variant="danger" size="sm" disabled={empty} onClick={() => setConfirming(true)}>
              Clear history
            </Button>
          )}
        </div>
        <div role="group" aria-label="Summary">
          <KpiStrip tiles={summaryTiles(receipts)} columns={3} />
        </div>
        {empty ? (
          <p className="text-desktop-sm text-text-secondary">
            Completed paid-value outcomes will appear here.
          </p>
        ) : (
          <ol className="flex flex-col divide-y divide-shell-border">
            {receipts.slice(0, SHOWN).map((receipt) => (
              <li
                key={receipt.eventId}
                className="flex items-baseline justify-between gap-4 py-2 text-desktop-sm"
              >
                <span className="min-w-0 truncate">{eventContract(receipt.event).label}</span>
                <time dateTime={receipt.occurredAt} className="shrink-0 text-text-secondary">
                  {new Date(receipt.occurredAt).toLocaleString()}
                </time>
              </li>
            ))}
          </ol>
        )}
      </CardContent>
    </Card>
  );
}
