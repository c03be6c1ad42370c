import type { AutonomyLevel } from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings, SettingEntry } from "../../shared/ai/effectiveSettings.ts";

/** The approval ceiling in force, as the assistant explains it. */
export interface ApprovalPolicy {
  maxAutonomy: AutonomyLevel;
  label: string;
  managedByOrg: boolean;
  reason: string;
}

const LABELS: Record<AutonomyLevel, string> = {
  advisory: "Advisory",
  "read-only": "Read-only tools",
  "approved-writes": "Approved changes",
};

export const MANAGED_REASON = "This approval ceiling is managed by your organization.";
export const ENFORCED_REASON = "This is the effective Bridge-enforced approval ceiling.";

export function settingEntry(settings: EffectiveSettings, key: string): SettingEntry | undefined {
  return settings.settings.find((entry) => entry.key === key);
}

function isLevel(value: unknown): value is AutonomyLevel {
  return typeof value === "string" && Object.hasOwn(LABELS, value);
}

export function approvalPolicyFromSettings(settings: EffectiveSettings): ApprovalPolicy {
  const entry = settingEntry(settings, "agent.maxAutonomy");
  const maxAutonomy = isLevel(entry?.value) ? entry.value : "advisory";
  const managedByOrg = entry?.effectiveScope === "organization";
  const lockReason = entry?.authority.lockReason;
  const reason =
    typeof lockReason === "string" && lockReason.trim() !== ""
      ? lockReason
      : managedByOrg
        ? MANAGED_REASON
        : ENFORCED_REASON;
  return { maxAutonomy, label: LABELS[maxAutonomy], managedByOrg, reason };
}
