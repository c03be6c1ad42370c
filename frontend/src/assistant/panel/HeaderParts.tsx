import { Paperclip, X } from "lucide-react";
import { useState } from "react";

import { Badge } from "../../kit/Badge.tsx";
import { Icon } from "../../kit/Icon.tsx";
import type { AiPaneContext } from "../types.ts";
import { counted } from "./format.ts";
import type { AutonomyVerdict } from "./postures.ts";

// The small parts under the panel's title: approval posture, run notice, context and pins.

export function ApprovalLink({
  autonomyVerdict,
  settingsHref,
}: {
  autonomyVerdict?: AutonomyVerdict;
  settingsHref: string;
}) {
  const label = autonomyVerdict?.approvalLabel || "Advisory";
  return (
    <a
      href={settingsHref}
      title={autonomyVerdict?.reason}
      aria-label={`Approval policy: ${label}. Open AI settings.`}
      className="inline-flex items-center gap-1 rounded-md px-2 py-1 text-desktop-xs text-text-secondary hover:bg-surface-overlay"
    >
      {label}
      {autonomyVerdict?.managedByOrg ? (
        <Badge size="sm" variant="neutral">
          Org
        </Badge>
      ) : null}
    </a>
  );
}

export function RunNotice({ text, onDismiss }: { text: string; onDismiss: () => void }) {
  return (
    <div
      role="status"
      className="flex items-center gap-2 bg-surface-overlay/60 px-3 py-1.5 text-desktop-xs text-text-primary"
    >
      <span className="min-w-0 flex-1 truncate">{text}</span>
      <button type="button" aria-label="Dismiss run notice" onClick={onDismiss}>
        <Icon icon={X} size="sm" />
      </button>
    </div>
  );
}

export interface PanelContext {
  summary: string;
  ambientRows: readonly { label: string; value: string }[];
  pane?: AiPaneContext;
}

const missing = (value: unknown) => value === undefined || value === null || value === "";

function fieldText(value: unknown): string {
  if (Array.isArray(value)) return `[${counted(value.length, "item")}]`;
  if (typeof value === "object") return JSON.stringify(value).slice(0, 60);
  return String(value);
}

/** What the assistant will receive, collapsed to one line. */
export function ContextPill({ context }: { context: PanelContext }) {
  const [expanded, setExpanded] = useState(false);
  const fields = Object.entries(context.pane?.data ?? {}).filter(([, value]) => !missing(value));
  const hasPane = !missing(context.pane);
  if (context.ambientRows.length === 0 && !hasPane) return null;
  return (
    <div className="px-3 py-1 text-desktop-xs text-text-secondary">
      <button
        type="button"
        aria-expanded={expanded}
        className="rounded-full bg-surface-overlay/60 px-2 py-0.5 hover:text-text-primary"
        onClick={() => setExpanded((value) => !value)}
      >
        {context.summary}
      </button>
      {expanded ? (
        <dl className="mt-1 grid grid-cols-[auto_1fr] gap-x-2">
          {context.ambientRows.map((row) => (
            <Row key={`ambient:${row.label}`} label={row.label} value={row.value} />
          ))}
          {hasPane ? (
            <>
              <p className="col-span-2 mt-1 font-medium text-text-primary">
                Context shared with Vantry
              </p>
              {fields.map(([key, value]) => (
                <Row key={`pane:${key}`} label={key} value={fieldText(value)} />
              ))}
            </>
          ) : null}
        </dl>
      ) : null}
    </div>
  );
}

function Row({ label, value }: { label: string; value: string }) {
  return (
    <>
      <dt className="text-text-tertiary">{label}</dt>
      <dd className="truncate">{value}</dd>
    </>
  );
}

export interface PanelPin {
  id: string;
  kind: string;
  summary: string;
}

export function Pins({
  pins,
  onRemove,
}: {
  pins: readonly PanelPin[];
  onRemove: (id: string) => void;
}) {
  if (pins.length === 0) return null;
  return (
    <ul aria-label="Pinned items" className="flex flex-wrap gap-1 px-3 py-1">
      {pins.map((pin) => (
        <li
          key={pin.id}
          className="flex max-w-full items-center gap-1 rounded-full bg-surface-overlay/60 px-2 py-0.5 text-desktop-xs text-text-secondary"
        >
          <Icon icon={Paperclip} size="sm" />
          <span className="min-w-0 truncate" title={pin.summary}>
            {pin.summary}
          </span>
          <button
            type="button"
            aria-label={`Remove ${pin.summary}`}
            onClick={() => onRemove(pin.id)}
          >
            <Icon icon={X} size="sm" />
          </button>
        </li>
      ))}
    </ul>
  );
}
