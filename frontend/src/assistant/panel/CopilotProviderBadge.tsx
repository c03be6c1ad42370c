import { Cpu, ShieldCheck } from "lucide-react";
import { useState, type FocusEvent } from "react";

import { Icon } from "../../kit/Icon.tsx";
import type { AgentCapability } from "../host/copilotReads.ts";

export interface CopilotProviderBadgeProps {
  residency: "on-device";
  healthHref?: string;
  agentCapability?: AgentCapability;
}

export function healthSummary(capability: AgentCapability | undefined): string | undefined {
  if (capability === undefined) return undefined;
  if (capability.capable === true)
    return capability.degraded ? "run ready (degraded)" : "run ready";
  return "run gated";
}

/** Where the model runs; with a health link, a card with the run health on hover or focus. */
export function CopilotProviderBadge({ healthHref, agentCapability }: CopilotProviderBadgeProps) {
  const [shown, setShown] = useState(false);
  const summary = healthSummary(agentCapability);
  const show = () => setShown(true);
  const hide = () => setShown(false);
  const hover =
    healthHref === undefined
      ? {}
      : {
          onMouseEnter: show,
          onMouseLeave: hide,
          onFocus: show,
          onBlur: (event: FocusEvent) => {
            if (!event.currentTarget.contains(event.relatedTarget as Node | null)) hide();
          },
        };
  return (
    <div className="relative inline-flex" {...hover}>
      <span
        tabIndex={healthHref === undefined ? undefined : 0}
        className="inline-flex items-center gap-2 rounded-full bg-surface-overlay/60 px-2 py-0.5 text-desktop-xs text-text-secondary"
      >
        <Icon icon={Cpu} size="sm" />
        <span>On-device</span>
        <Icon icon={ShieldCheck} size="sm" />
        <span>No PHI leaves this device</span>
      </span>
      {shown && healthHref !== undefined ? (
        <div
          role="note"
          className="absolute right-0 top-full z-10 mt-1 w-64 rounded-md border border-border-default bg-surface-overlay p-2 text-desktop-xs text-text-secondary"
        >
          <p>{`On-device · No PHI leaves this device${summary ? ` · ${summary}` : ""}`}</p>
          <a className="text-text-primary underline" href={healthHref}>
            Open AI Health →
          </a>
        </div>
      ) : null}
    </div>
  );
}
