import { Card, CardContent, CardHeader, CardTitle } from "../../kit/index.ts";
import { formatCount } from "../../kit/numbers.ts";
import type { SeedDisclosure } from "./disclosure.ts";

export interface CopilotSeedDisclosureCardProps {
  disclosure: SeedDisclosure;
  note: string;
}

export const NO_ESTIMATE_TEXT =
  "No per-table estimate yet — run a dry-run against the target to preview the write.";

function Row({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex gap-2">
      <dt className="w-36 shrink-0 text-text-secondary">{label}</dt>
      <dd className="min-w-0 truncate text-text-primary" title={value}>
        {value}
      </dd>
    </div>
  );
}

/** What a seed will write to which target, with the consent note under it. */
export function CopilotSeedDisclosureCard({ disclosure, note }: CopilotSeedDisclosureCardProps) {
  return (
    <Card aria-label="Database seed">
      <CardHeader>
        <CardTitle>Database seed</CardTitle>
      </CardHeader>
      <CardContent className="space-y-2 text-desktop-sm">
        <dl className="space-y-1">
          <Row label="Target" value={disclosure.target} />
          <Row label="Schema fingerprint" value={disclosure.fingerprint} />
          <Row label="Write strategy" value={disclosure.writeStrategy} />
          <Row label="Synthetic prefix" value={disclosure.syntheticPrefix} />
          <Row label="Estimated rows" value={`${formatCount(disclosure.totalRowEstimate)} total`} />
        </dl>
        {disclosure.tableEstimates.length === 0 ? (
          <p className="text-text-secondary">{NO_ESTIMATE_TEXT}</p>
        ) : (
          <ul className="space-y-0.5" aria-label="Table estimates">
            {disclosure.tableEstimates.map((table) => (
              <li key={table.tableName} className="flex justify-between gap-2">
                <span className="truncate text-text-primary">{table.tableName}</span>
                <span className="text-text-secondary">{formatCount(table.rowEstimate)}</span>
              </li>
            ))}
          </ul>
        )}
        <p className="rounded-md bg-surface-overlay/60 p-2 text-desktop-xs text-text-secondary">
          {note}
        </p>
      </CardContent>
    </Card>
  );
}
