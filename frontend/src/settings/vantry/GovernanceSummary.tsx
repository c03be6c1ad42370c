import { CircleCheck, TriangleAlert } from "lucide-react";

import { ACCOUNT_SERVICE_HOST } from "../../host/config.ts";
import { governanceCards, invalidPolicyAlert } from "./governance.ts";
import { SectionFrame } from "./SectionFrame.tsx";
import type { GovernanceSummaryProps } from "./types.ts";

export function GovernanceSummary({ settings }: GovernanceSummaryProps) {
  const alert = invalidPolicyAlert(settings);
  return (
    <SectionFrame
      id="vantry-governance"
      title="Governance & provenance"
      description="See what is effective here and where its authority comes from. Secret values and private topology are never returned."
    >
      {alert && (
        <p
          role="alert"
          className="flex items-start gap-2 rounded-data border border-status-error/40 bg-status-error/8 p-3 text-desktop-sm text-status-error"
        >
          <TriangleAlert className="mt-0.5 size-4 shrink-0" aria-hidden />
          <span className="min-w-0 break-words">{alert}</span>
        </p>
      )}
      <dl className="grid gap-3 sm:grid-cols-2 lg:grid-cols-4">
        {governanceCards(settings, ACCOUNT_SERVICE_HOST).map(({ label, value, detail }) => (
          <div
            key={label}
            className="flex min-w-0 flex-col gap-1 rounded-data border border-border-subtle p-3"
          >
            <dt className="text-desktop-xs text-text-tertiary">{label}</dt>
            {/* Four cards share a narrow row: their lines wrap rather than being cut. */}
            <dd className="break-words text-desktop-sm font-medium text-text-primary">{value}</dd>
            <dd className="break-words text-desktop-xs text-text-secondary">{detail}</dd>
          </div>
        ))}
      </dl>
      <footer className="flex min-w-0 flex-wrap items-center gap-x-3 gap-y-1 text-desktop-xs text-text-secondary">
        <span>Effective state</span>
        <code className="min-w-0 max-w-full truncate font-mono" title={settings.revision}>
          {settings.revision}
        </code>
        {settings.policy.managedAiAvailable === true && (
          <span className="inline-flex items-center gap-1 text-status-success">
            <CircleCheck className="size-3.5" aria-hidden />
            Managed AI available
          </span>
        )}
      </footer>
    </SectionFrame>
  );
}
