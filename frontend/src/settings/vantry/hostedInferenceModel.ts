// What the hosted-inference section reads of the effective settings.
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import {
  findVantrySetting,
  isWritable,
  settingBoolean,
  settingNumber,
  settingString,
} from "./settingLookup.ts";

export const HOSTED_MODEL_PATTERN = "[a-z0-9][a-z0-9._:-]{0,127}";
export const WORKSPACE_PATTERN = "[A-Za-z0-9][A-Za-z0-9._:-]{0,127}";

export interface HostedInferenceView {
  environment: string;
  activationState: string;
  reason: string;
  enabled: boolean;
  callReady: boolean;
  allowance: number;
  provider: string;
  model: string;
  workspaceId: string;
  adminAuthorized: boolean;
  /** The provider, model, workspace and administrator settings all exist. */
  formShown: boolean;
  /** Enabled, and the model, workspace and administrator settings are all writable. */
  writable: boolean;
}

const key = (name: string) => `hostedInference.${name}`;

/** Whether the settings hold the hosted-inference section at all. */
export function hasHostedInference(settings: EffectiveSettings): boolean {
  return findVantrySetting(settings, key("environment")) !== undefined;
}

export function hostedInferenceView(settings: EffectiveSettings): HostedInferenceView {
  const entry = (name: string) => findVantrySetting(settings, key(name));
  const text = (name: string, fallback: string) => settingString(entry(name)) ?? fallback;
  const editable = ["model", "workspaceId", "workspaceAdminAuthorized"].map(entry);
  const enabled = settingBoolean(entry("enabled"));
  return {
    environment: text("environment", "Unknown"),
    activationState: text("activationState", "disabled"),
    reason: text("reason", "Hosted inference is unavailable in this environment."),
    enabled,
    callReady: settingBoolean(entry("callReady")),
    allowance: settingNumber(entry("monthlyAllowanceCredits"), 300),
    provider: text("provider", "aldrem-hosted"),
    model: text("model", "automatic"),
    workspaceId: text("workspaceId", ""),
    adminAuthorized: settingBoolean(entry("workspaceAdminAuthorized")),
    formShown: [entry("provider"), ...editable].every((setting) => setting !== undefined),
    writable: enabled && editable.every(isWritable),
  };
}

/** The whole value matches the pattern. */
export function matchesPattern(value: string, pattern: string): boolean {
  return new RegExp(`^(?:${pattern})$`).test(value);
}
