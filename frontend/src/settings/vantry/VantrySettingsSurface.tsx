import type { MouseEvent, ReactNode } from "react";
import { Button } from "../../kit/Button.tsx";
import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { cn } from "../../kit/cn.ts";
import { Skeleton } from "../../kit/Skeleton.tsx";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import { AutonomySettingsSection } from "./AutonomySettingsSection.tsx";
import { DeploymentSection } from "./DeploymentSection.tsx";
import { GovernanceSummary } from "./GovernanceSummary.tsx";
import { HostedInferenceSection } from "./HostedInferenceSection.tsx";
import { hasHostedInference } from "./hostedInferenceModel.ts";
import { OperationsHistorySection } from "./OperationsHistorySection.tsx";
import type { Outcome, VantrySettingsActions, VantrySettingsSurfaceProps } from "./types.ts";
import { VantrySurfaceHeader } from "./VantrySurfaceHeader.tsx";

/** Runs `refresh`; a failure of it is the settings hook's to report. */
async function settledRefresh(refresh: () => Promise<void>): Promise<void> {
  try {
    await refresh();
  } catch {
    // The hook shows its own load failure.
  }
}

/** The action, then, after a success, the reload of the settings before the outcome is given. */
function refreshingAfterSuccess<A extends unknown[]>(
  action: (...args: A) => Outcome,
  refresh: () => Promise<void>,
): (...args: A) => Outcome {
  return async (...args) => {
    const outcome = await action(...args);
    if (outcome?.success === true) await settledRefresh(refresh);
    return outcome;
  };
}

function sectionLinks(settings: EffectiveSettings | null, organization: boolean) {
  return [
    { id: "vantry-provider", label: "Provider", shown: true },
    {
      id: "vantry-hosted-inference",
      label: "Hosted",
      shown: settings !== null && hasHostedInference(settings),
    },
    { id: "vantry-autonomy", label: "Approval", shown: true },
    { id: "vantry-operations", label: "Operations", shown: true },
    { id: "vantry-organization", label: "Organization", shown: organization },
    { id: "vantry-governance", label: "Governance", shown: true },
  ].filter((link) => link.shown);
}

function jumpTo(event: MouseEvent<HTMLAnchorElement>, id: string) {
  // The page's address stays as it is; the section scrolls into view.
  event.preventDefault();
  document.getElementById(id)?.scrollIntoView?.({ block: "start", behavior: "smooth" });
}

// A load that succeeded without settings must not leave the placeholder bars up.
export const NO_SETTINGS_TEXT = "The Bridge answered without the AI settings.";

/** How the assistant runs on this device, as the Bridge resolves it, and every change to it. */
export function VantrySettingsSurface(props: VantrySettingsSurfaceProps) {
  const { settings, loading, error, onRefresh, onReturnToVantry, organizationControls } = props;
  const refresh = () => void settledRefresh(onRefresh);
  useShortcut(
    {
      chord: "escape",
      scope: "global",
      skipTextFields: true,
      handler: () => onReturnToVantry?.(),
    },
    onReturnToVantry !== undefined,
  );

  const organization = organizationControls !== undefined && organizationControls !== null;
  let body: ReactNode;
  if (settings !== null) {
    body = <SurfaceSections {...props} settings={settings} organization={organization} />;
  } else if (!loading) {
    body = (
      <div
        role="alert"
        className={cn(
          "flex flex-col items-start gap-2 rounded-surface p-4",
          "border border-status-error/40",
        )}
      >
        <p className="font-medium text-status-error">Vantry settings are unavailable</p>
        <p className="break-words text-desktop-sm text-text-secondary">
          {error ?? NO_SETTINGS_TEXT}
        </p>
        <Button variant="secondary" size="sm" onClick={refresh}>
          Try again
        </Button>
      </div>
    );
  } else {
    body = (
      <div className="flex flex-col gap-3">
        {[0, 1, 2].map((bar) => (
          <Skeleton key={bar} height={72} aria-label="Loading Vantry settings" />
        ))}
      </div>
    );
  }

  return (
    <div data-testid="vantry-settings-surface" className="flex min-w-0 flex-col gap-4">
      <VantrySurfaceHeader
        loading={loading}
        onRefresh={refresh}
        onReturnToVantry={onReturnToVantry}
        returnToVantryHref={props.returnToVantryHref}
        hostName={props.hostName}
      />
      <nav
        aria-label="Vantry settings sections"
        className={cn(
          "sticky top-0 z-[1] flex flex-wrap gap-1 border-b border-border-subtle py-2",
          "bg-shell-bg",
        )}
      >
        {sectionLinks(settings, organization).map((link) => (
          <a
            key={link.id}
            href={`#${link.id}`}
            onClick={(event) => jumpTo(event, link.id)}
            className={cn(
              "rounded-data px-2 py-1 text-desktop-sm text-text-secondary",
              "hover:bg-surface-overlay hover:text-text-primary",
            )}
          >
            {link.label}
          </a>
        ))}
      </nav>
      {body}
    </div>
  );
}

type SectionsProps = VantrySettingsActions &
  Pick<VantrySettingsSurfaceProps, "history" | "organizationControls" | "onRefresh"> & {
    settings: EffectiveSettings;
    organization: boolean;
  };

/** The sections over the shown settings; the changes that stick reload the settings. */
function SurfaceSections({ settings, organization, onRefresh, ...props }: SectionsProps) {
  const wrap = <A extends unknown[]>(action: (...args: A) => Outcome) =>
    refreshingAfterSuccess(action, onRefresh);
  const hosted = props.onConfigureHostedInference;
  return (
    <div className="flex min-w-0 flex-col gap-8">
      <DeploymentSection
        settings={settings}
        onConfigureProvider={wrap(props.onConfigureProvider)}
        onRemoveCredential={wrap(props.onRemoveCredential)}
        onTestCapability={wrap(props.onTestCapability)}
        onTestConnection={props.onTestConnection}
        onRevealTarget={props.onRevealTarget}
      />
      {hasHostedInference(settings) && (
        <HostedInferenceSection
          settings={settings}
          onConfigureHostedInference={hosted && wrap(hosted)}
        />
      )}
      <AutonomySettingsSection
        settings={settings}
        onSetAutonomy={wrap(props.onSetAutonomy)}
        onSetCapabilityOverride={wrap(props.onSetCapabilityOverride)}
      />
      <OperationsHistorySection
        settings={settings}
        history={props.history}
        onSetOperations={wrap(props.onSetOperations)}
        onStopAllRuns={props.onStopAllRuns}
        onExportSupportBundle={props.onExportSupportBundle}
      />
      {organization && (
        <section id="vantry-organization" aria-label="Organization" className="min-w-0">
          {props.organizationControls}
        </section>
      )}
      <GovernanceSummary settings={settings} />
    </div>
  );
}
