import { ChartColumn, Database, Download, History, Plus, type LucideIcon } from "lucide-react";
import { Link } from "react-router";
import { PATHS } from "../../shared/paths.ts";
import { Icon } from "../../kit/Icon.tsx";
import { prefetchWizard } from "./wizardChunk.tsx";

interface StartAction {
  icon: LucideIcon;
  label: string;
  description: string;
  /** The route it leads to; none for the one that opens the wizard. */
  to?: string;
}

function startActions(hasHistory: boolean): StartAction[] {
  return [
    {
      icon: Plus,
      label: "New population",
      description: "Connect a schema, learn patterns, and generate.",
    },
    {
      icon: History,
      label: hasHistory ? "Resume last population" : "Resume",
      description: hasHistory
        ? "Pick up the most recent generation in progress."
        : "Continue an in-progress population run.",
      to: PATHS.generate,
    },
    {
      icon: Database,
      label: "Connect a schema",
      description: "Introspect a SQL DDL or live database.",
      to: PATHS.learn,
    },
    {
      icon: ChartColumn,
      label: "Analytics",
      description: "Distributions, demographics, clinical profiles.",
      to: PATHS.analytics,
    },
    {
      icon: Download,
      label: "Export",
      description: "Download as SQL, CSV, HL7, or FHIR.",
      to: PATHS.seed,
    },
  ];
}

const ACTION =
  "flex w-full items-start gap-3 rounded-surface border " +
  "border-border-subtle bg-shell-panel px-4 py-3 text-left " +
  "transition-colors hover:border-border-default hover:bg-surface-overlay";

function ActionBody({ action }: { action: StartAction }) {
  return (
    <>
      <span className="mt-0.5 text-shell-accent-current">
        <Icon icon={action.icon} />
      </span>
      <span className="flex min-w-0 flex-col">
        <span className="text-desktop-sm font-medium text-text-primary">{action.label}</span>
        <span className="text-desktop-xs text-text-secondary">{action.description}</span>
      </span>
    </>
  );
}

export interface StartActionsProps {
  hasHistory: boolean;
  onStart: () => void;
}

/** The home's ways in: the wizard, or one of the population pages. */
export function StartActions({ hasHistory, onStart }: StartActionsProps) {
  return (
    <ul className="flex flex-col gap-2">
      {startActions(hasHistory).map((action) => (
        <li key={action.label}>
          {action.to === undefined ? (
            <button
              type="button"
              className={ACTION}
              onClick={onStart}
              onPointerEnter={prefetchWizard}
              onFocus={prefetchWizard}
            >
              <ActionBody action={action} />
            </button>
          ) : (
            <Link to={action.to} className={ACTION}>
              <ActionBody action={action} />
            </Link>
          )}
        </li>
      ))}
    </ul>
  );
}
