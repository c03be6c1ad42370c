// Fixtures of the approval, operations and governance tests: settings built from a few entries.
import type {
  EffectiveSettings,
  PolicyState,
  SettingEntry,
} from "../../shared/ai/effectiveSettings.ts";
import { effectiveSettings } from "../../shared/ai/testSupport.ts";

export { setting as entry, type SettingOptions as EntryOptions } from "./surfaceFixtures.ts";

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
