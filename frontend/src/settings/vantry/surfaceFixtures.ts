// Small effective settings for the settings surface's tests.
import { effectiveSettings } from "../../shared/ai/testSupport.ts";
import type {
  EffectiveSettings,
  ProviderEntry,
  SettingEntry,
} from "../../shared/ai/effectiveSettings.ts";

export interface SettingOptions {
  writable?: boolean;
  scope?: string;
  provenance?: string;
  allowedValues?: unknown;
  allowedRange?: unknown;
  lockReason?: unknown;
  revealAllowed?: boolean;
}

/** A setting entry with `value`; writable and user-scoped unless said otherwise. */
export function setting(key: string, value: unknown, options: SettingOptions = {}): SettingEntry {
  const authority: SettingEntry["authority"] = {
    writable: options.writable ?? true,
    writer: "user",
    persistence: "file",
  };
  if (options.allowedValues !== undefined) authority.allowedValues = options.allowedValues;
  if (options.allowedRange !== undefined) authority.allowedRange = options.allowedRange;
  if (options.lockReason !== undefined) authority.lockReason = options.lockReason;
  return {
    key,
    valueType: typeof value,
    effectiveScope: options.scope ?? "user",
    provenance: { kind: options.provenance ?? "user", sourceReference: "settings.json" },
    authority,
    redaction: { class: "public", masked: false, revealAllowed: options.revealAllowed ?? false },
    enforcement: { state: "enforced", owner: "bridge" },
    value,
  };
}

/** Effective settings of revision `revision` holding exactly these entries and providers. */
export function surfaceSettings(
  entries: SettingEntry[],
  providers: ProviderEntry[] = [],
  revision = "rev-1",
): EffectiveSettings {
  return { ...effectiveSettings(revision), settings: entries, providers };
}

/** The hosted-inference entries of an environment whose route is enabled and writable. */
export function hostedEntries(options: SettingOptions = {}): SettingEntry[] {
  return [
    setting("hostedInference.environment", "staging"),
    setting("hostedInference.activationState", "pilot-enabled"),
    setting("hostedInference.enabled", true),
    setting("hostedInference.callReady", true),
    setting("hostedInference.reason", "Hosted inference is ready."),
    setting("hostedInference.provider", "aldrem-hosted"),
    setting("hostedInference.model", "vantry-large", options),
    setting("hostedInference.workspaceId", "workspace:alpha", options),
    setting("hostedInference.workspaceAdminAuthorized", false, options),
  ];
}
