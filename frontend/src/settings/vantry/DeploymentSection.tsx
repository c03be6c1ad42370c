import { useState } from "react";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import { DeploymentConfigBox, type DeploymentActions } from "./DeploymentConfigBox.tsx";
import { DeploymentLanes } from "./DeploymentLanes.tsx";
import { activeProviderId, allowedProviders } from "./deploymentModel.ts";
import { SectionFrame } from "./SectionFrame.tsx";
import { findVantrySetting, isOrganizationScope } from "./settingLookup.ts";

export interface DeploymentSectionProps extends DeploymentActions {
  settings: EffectiveSettings;
}

const LINE =
  "Start with where inference runs; provider-specific configuration appears only after that " +
  "choice.";

interface Selection {
  provider: string;
  /** The active provider the selection last followed. */
  followed: string;
  /** Counts selections; each one starts the configuration box afresh. */
  count: number;
}

/** Where inference runs: custody lane, provider and the provider's configuration. */
export function DeploymentSection({ settings, ...actions }: DeploymentSectionProps) {
  const active = activeProviderId(settings);
  const [selection, setSelection] = useState<Selection>({
    provider: active,
    followed: active,
    count: 0,
  });
  // The selection follows the active provider whenever that changes.
  if (selection.followed !== active) {
    const moved = selection.provider !== active;
    setSelection({ provider: active, followed: active, count: selection.count + (moved ? 1 : 0) });
  }
  const select = (provider: string) =>
    setSelection((current) => ({ ...current, provider, count: current.count + 1 }));

  const managed = isOrganizationScope(findVantrySetting(settings, "provider.active"));
  return (
    <SectionFrame
      id="vantry-provider"
      title="AI deployment"
      description={LINE}
      managedBy={managed ? settings : null}
    >
      <p className="text-desktop-sm text-text-secondary">
        Choose where inference runs first. Then choose the provider or deployment inside that
        custody lane.
      </p>
      <DeploymentLanes
        selectedProvider={selection.provider}
        allowed={allowedProviders(settings)}
        onSelect={select}
      />
      <DeploymentConfigBox
        key={selection.count}
        settings={settings}
        providerId={selection.provider}
        {...actions}
      />
    </SectionFrame>
  );
}
