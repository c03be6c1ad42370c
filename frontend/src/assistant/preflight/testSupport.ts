// Fixtures of the preflight tests: settings entries and a scriptable fake settings client.
import { vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { AISettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings, SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import { effectiveSettings } from "../../shared/ai/testSupport.ts";
import type { CapabilityCheckRequest } from "../../shared/ai/preflights.ts";
import type { VantryTopologyVerdict } from "../../shared/ai/topologyVerdict.ts";

/** Effective settings whose entries carry the given values (and scope / lock reason). */
export function settingsWith(
  values: Record<string, unknown>,
  extra: { effectiveScope?: string; lockReason?: unknown } = {},
): EffectiveSettings {
  const base = effectiveSettings("r1");
  const template = base.settings[0] as SettingEntry;
  const settings = Object.entries(values).map(([key, value]) => ({
    ...template,
    key,
    value,
    effectiveScope: extra.effectiveScope ?? template.effectiveScope,
    authority: { ...template.authority, lockReason: extra.lockReason },
  }));
  return { ...base, settings };
}

export const verdict = (capabilityId: string) =>
  ({ capabilityId, admitted: true }) as unknown as VantryTopologyVerdict;

export const failed = (message: string): BridgeResult<never> => ({
  success: false,
  error: { code: "X", message },
});

type Answer<T> = BridgeResult<T> | Promise<BridgeResult<T>>;

/** A client whose answers the test sets; by default every call succeeds. */
export function fakeSettingsClient() {
  const script = {
    interpretation: (): Answer<VantryTopologyVerdict> => ({
      success: true,
      data: verdict("shared.vantry-interpretation"),
    }),
    run: (): Answer<VantryTopologyVerdict> => ({
      success: true,
      data: verdict("shared.vantry-run"),
    }),
    settings: (): Answer<EffectiveSettings> => ({
      success: true,
      data: settingsWith({ "agent.maxAutonomy": "read-only" }),
    }),
  };
  const evaluateTopology = vi.fn(async (request: CapabilityCheckRequest) =>
    request.capabilityId === "shared.vantry-run" ? script.run() : script.interpretation(),
  );
  const getEffective = vi.fn(async () => script.settings());
  const client = { evaluateTopology, getEffective } as unknown as AISettingsClient;
  return { client, script, evaluateTopology, getEffective };
}
