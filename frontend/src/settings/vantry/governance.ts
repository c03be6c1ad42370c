// The governance summary's texts: where the effective configuration's authority comes from.
import { countOf } from "../../kit/numbers.ts";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import { textOf } from "./settingLookup.ts";

export interface GovernanceCard {
  label: string;
  value: string;
  detail: string;
}

const FRESHNESS = new Map([
  ["offline-grace", "Offline grace"],
  ["fresh", "Current"],
  ["expired", "Expired"],
]);

/** Non-empty text, else undefined. */
function filled(value: unknown): string | undefined {
  const text = textOf(value);
  return text === undefined || text.trim() === "" ? undefined : text;
}

/** Managed: the policy names a management mode other than "standalone". */
export function isManaged(settings: EffectiveSettings): boolean {
  const mode = filled(settings.policy.managementMode);
  return mode !== undefined && mode !== "standalone";
}

function authorityValue(issuer: string | undefined, accountHost: string): string {
  if (issuer !== undefined && issuer.toLowerCase() === accountHost.toLowerCase()) {
    return "Aldrem account";
  }
  return issuer === "customer-control-plane" ? "Customer control plane" : "This device";
}

/** The four cards, given the host name of the account service. */
export function governanceCards(
  settings: EffectiveSettings,
  accountHost: string,
): GovernanceCard[] {
  const { policy } = settings;
  const managed = isManaged(settings);
  const controls = settings.settings.filter((entry) => entry.effectiveScope === "organization");
  const inputs = settings.settings.filter((entry) => entry.provenance.kind === "environment");
  const revision = filled(policy.revision);
  const signature = filled(policy.signature);
  return [
    {
      label: "Authority",
      value: authorityValue(filled(policy.issuer), accountHost),
      detail: managed
        ? countOf(controls.length, "organization control")
        : "Standalone configuration",
    },
    {
      label: "Policy state",
      value: FRESHNESS.get(textOf(policy.freshness) ?? "") ?? "Local only",
      detail: revision ? `Signed revision ${revision}` : "No remote revision",
    },
    {
      label: "Device",
      value: filled(policy.deviceStatus) ?? (managed ? "Not enrolled" : "Local"),
      detail: signature === "verified" ? "Signature verified" : (signature ?? "Not applicable"),
    },
    {
      label: "Local custody",
      value: inputs.length > 0 ? countOf(inputs.length, "protected input") : "No OS inputs",
      detail: "Secrets and private targets stay here",
    },
  ];
}

/** The alert of an invalid policy, or undefined while the policy is valid. */
export function invalidPolicyAlert(settings: EffectiveSettings): string | undefined {
  if (settings.policy.invalid !== true) return undefined;
  const reason = textOf(settings.policy.error) ?? "";
  return `Organization policy is invalid and Vantry has failed closed. ${reason}`;
}
