import { Check } from "lucide-react";
import { cn } from "../../kit/cn.ts";
import { CONTROL_FOCUS } from "../../kit/fields.ts";
import { Icon } from "../../kit/Icon.tsx";
import { LANES, laneOf, providerInfo } from "./deploymentModel.ts";

export interface DeploymentLanesProps {
  selectedProvider: string;
  allowed: ReadonlySet<string>;
  onSelect: (providerId: string) => void;
}

const CHOICE = cn(
  "flex min-w-0 items-start gap-2 rounded-data border text-left",
  "border-border-default transition-colors duration-fast",
  "hover:border-border-strong disabled:cursor-not-allowed disabled:opacity-50",
  "aria-pressed:border-shell-accent-current aria-pressed:bg-surface-overlay",
  CONTROL_FOCUS,
);

/** The custody lanes and, for a lane of several providers, one pill per provider. */
export function DeploymentLanes({ selectedProvider, allowed, onSelect }: DeploymentLanesProps) {
  const selectedLane = laneOf(selectedProvider);

  return (
    <div className="flex flex-col gap-3">
      <ul aria-label="AI custody lanes" className="grid grid-cols-2 gap-2 lg:grid-cols-4">
        {LANES.map((lane) => {
          // The selected lane keeps its provider; another lane brings its default.
          const pressed = lane === selectedLane;
          return (
            <li key={lane.id} className="min-w-0">
              <button
                type="button"
                aria-pressed={pressed}
                disabled={!lane.providers.some((id) => allowed.has(id))}
                onClick={() => onSelect(pressed ? selectedProvider : lane.defaultProvider)}
                className={cn(CHOICE, "h-full w-full p-3")}
              >
                <Icon icon={lane.icon} className="mt-0.5 text-text-secondary" />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="text-desktop-sm font-medium text-text-primary">
                    {lane.label}
                  </span>
                  <span className="text-desktop-xs text-text-secondary">{lane.note}</span>
                </span>
                {pressed && <Icon icon={Check} className="text-shell-accent-current" />}
              </button>
            </li>
          );
        })}
      </ul>
      {selectedLane.providers.length > 1 && (
        <div
          role="group"
          aria-label={`${selectedLane.label} provider options`}
          className="flex flex-wrap items-center gap-2"
        >
          <span className="text-desktop-xs font-medium text-text-secondary">Provider</span>
          {selectedLane.providers.map((id) => {
            const provider = providerInfo(id);
            return (
              <button
                key={id}
                type="button"
                aria-pressed={id === selectedProvider}
                disabled={!allowed.has(id)}
                title={provider?.note}
                onClick={() => onSelect(id)}
                className={cn(CHOICE, "rounded-full px-3 py-1 text-desktop-xs")}
              >
                {provider?.label ?? id}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
