// Fixtures of the approval, operations and governance tests: settings built from a few entries.
import type { EffectiveSettings, PolicyState, SettingEntry } from "../ai/effectiveSettings.ts";
import { effectiveSettings } from "../ai/testSupport.ts";

export interface EntryOptions {
  writable?: boolean;
  scope?: string;
  provenance?: string;
  allowedValues?: unknown;
  allowedRange?: unknown;
  lockReason?: unknown;
}

/** A setting entry; writable, user-scoped and unrestricted unless told otherwise. */
export function entry(key: string, value: unknown, options: EntryOptions = {}): SettingEntry {
  const { writable = true, scope = "user", provenance = "user", ...authority } = options;
  return {
    key,
    valueType: typeof value,
    effectiveScope: scope,
    provenance: { kind: provenance, sourceReference: "settings.json" },
    authority: { writable, writer: "user", persistence: "file", ...authority },
    redaction: { class: "public", masked: false, revealAllowed: false },
    enforcement: { state: "enforced", owner: "bridge" },
    value,
  };
}

/** Settings holding `entries`, with the policy's fields given merged in. */
export function settingsOf(
  entries: SettingEntry[],
  policy: Partial<PolicyState> & Record<string, unknown> = {},
  revision = "r1",
): EffectiveSettings {
  const base = effectiveSettings(revision);
  return { ...base, settings: entries, policy: { ...base.policy, ...policy } };
}

/** An outcome that arrives when `settle` is called. */
export function deferredOutcome() {
  let settle: (outcome: { success: boolean; message: string }) => void = () => {};
  const promise = new Promise<{ success: boolean; message: string }>((resolve) => {
    settle = resolve;
  });
  return { promise, settle };
}
