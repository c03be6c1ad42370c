// The inputs of the assistant's settings surface and its sections.
import type { ReactNode } from "react";
import type {
  AutonomyLevel,
  HostedInferenceSettings,
  OperationsSettings,
  ProviderConfiguration,
} from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings, SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";

export type Outcome = Promise<SettingsOutcome>;

/** The operations and local-history limits, sent whole by "Save operations". */
export type OperationsForm = OperationsSettings;

/** The product's conversation store, given by the settings page. */
export interface HistoryHandlers {
  scopeName: string;
  threadCount: number;
  onClear: () => Outcome;
  onExport: () => Outcome;
}

export interface VantrySettingsActions {
  onConfigureProvider: (configuration: ProviderConfiguration) => Outcome;
  onRemoveCredential: (providerId: string) => Outcome;
  onTestConnection: (providerId: string) => Outcome;
  onTestCapability: (providerId: string) => Outcome;
  onRevealTarget: (providerId: string) => Outcome;
  onSetAutonomy: (level: AutonomyLevel) => Outcome;
  onSetCapabilityOverride: (enabled: boolean) => Outcome;
  onSetOperations: (form: OperationsForm) => Outcome;
  onConfigureHostedInference?: (hosted: HostedInferenceSettings) => Outcome;
  onStopAllRuns: () => Outcome;
  onExportSupportBundle: () => Outcome;
}

export interface VantrySettingsSurfaceProps extends VantrySettingsActions {
  settings: EffectiveSettings | null;
  loading: boolean;
  error: string | null;
  onRefresh: () => Promise<void>;
  history?: HistoryHandlers;
  onReturnToVantry?: () => void;
  returnToVantryHref?: string;
  hostName?: string;
  organizationControls?: ReactNode;
}

/** The approval section's inputs. */
export interface AutonomySettingsSectionProps {
  settings: EffectiveSettings;
  onSetAutonomy: (level: AutonomyLevel) => Outcome;
  onSetCapabilityOverride: (enabled: boolean) => Outcome;
}

/** The operations section's inputs. */
export interface OperationsHistorySectionProps {
  settings: EffectiveSettings;
  history?: HistoryHandlers;
  onSetOperations: (form: OperationsForm) => Outcome;
  onStopAllRuns: () => Outcome;
  onExportSupportBundle: () => Outcome;
}

/** The governance summary's inputs. */
export interface GovernanceSummaryProps {
  settings: EffectiveSettings;
}
