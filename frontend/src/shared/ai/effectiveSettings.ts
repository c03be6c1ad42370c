import { z } from "../../kit/zod.ts";

// The Bridge's resolved view of the assistant's settings. The fields named here are checked;
// every object may carry further keys, which reach the caller unchanged. The keys the settings
// surface reads beyond them are typed `unknown` and must be read with a check.

const authoritySchema = z.looseObject({
  writable: z.boolean(),
  writer: z.string(),
  persistence: z.string(),
});

export const settingEntrySchema = z.looseObject({
  key: z.string(),
  valueType: z.string(),
  effectiveScope: z.string(),
  provenance: z.looseObject({ kind: z.string(), sourceReference: z.string() }),
  authority: authoritySchema,
  redaction: z.looseObject({ class: z.string(), masked: z.boolean(), revealAllowed: z.boolean() }),
  enforcement: z.looseObject({ state: z.string(), owner: z.string() }),
});

export const providerEntrySchema = z.looseObject({ id: z.string(), active: z.boolean() });

export const actionEntrySchema = z.looseObject({
  id: z.string(),
  label: z.string(),
  available: z.boolean(),
});

export const policyStateSchema = z.looseObject({ present: z.boolean(), invalid: z.boolean() });

export const effectiveSettingsSchema = z.looseObject({
  contractVersion: z.number(),
  revision: z.string(),
  resolvedAt: z.string(),
  settings: z.array(settingEntrySchema),
  providers: z.array(providerEntrySchema),
  actions: z.array(actionEntrySchema),
  policy: policyStateSchema,
});

export type SettingAuthority = z.infer<typeof authoritySchema> & {
  /** An array when present. */
  allowedValues?: unknown;
  /** {minimum, maximum} when present. */
  allowedRange?: unknown;
  lockReason?: unknown;
};

export type SettingEntry = z.infer<typeof settingEntrySchema> & {
  value?: unknown;
  authority: SettingAuthority;
};

export type ProviderEntry = z.infer<typeof providerEntrySchema> & {
  model?: unknown;
  endpointSummary?: unknown;
  /** "cloud" or "in-network". */
  locus?: unknown;
  deployment?: unknown;
  configured?: unknown;
  isLocal?: unknown;
};

export type ActionEntry = z.infer<typeof actionEntrySchema> & { reason?: unknown };

export type PolicyState = z.infer<typeof policyStateSchema> & {
  sourcePath?: unknown;
  managementMode?: unknown;
  freshness?: unknown;
  issuer?: unknown;
  revision?: unknown;
  deviceStatus?: unknown;
  signature?: unknown;
  managedAiAvailable?: unknown;
  error?: unknown;
};

export type EffectiveSettings = z.infer<typeof effectiveSettingsSchema> & {
  settings: SettingEntry[];
  providers: ProviderEntry[];
  actions: ActionEntry[];
  policy: PolicyState;
};

/** What every settings action answers; `value` only for a revealed target. */
export interface SettingsOutcome {
  success: boolean;
  message: string;
  value?: string;
  /** A refusal because the settings had changed elsewhere; they have been loaded again. */
  conflict?: boolean;
}
