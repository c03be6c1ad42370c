import { useEffect, useRef } from "react";
import type { AISettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import type { HistoryPolicy } from "../types.ts";
import { settingEntry } from "./approvalPolicy.ts";

const RETENTION_DAYS = [0, 7, 30, 90];
const MAX_THREADS = 200;

function numberSetting(settings: EffectiveSettings, key: string): number {
  const value = settingEntry(settings, key)?.value;
  return typeof value === "number" && Number.isFinite(value) ? value : -1;
}

/** The assistant store's history policy from the effective settings; none when they are invalid. */
export function historyPolicyFromSettings(
  settings: EffectiveSettings | null | undefined,
): HistoryPolicy | undefined {
  if (!settings) return undefined;
  const retentionDays = numberSetting(settings, "history.retentionDays");
  const maxThreads = numberSetting(settings, "history.maxThreads");
  const valid =
    RETENTION_DAYS.includes(retentionDays) &&
    Number.isInteger(maxThreads) &&
    maxThreads >= 0 &&
    maxThreads <= MAX_THREADS;
  return valid ? { retentionDays, maxThreads } : undefined;
}

/** Loads the settings once and applies a valid history policy; failures change nothing. */
export function useAIHistoryPolicy(
  client: AISettingsClient,
  apply: (policy: HistoryPolicy) => void,
): void {
  const applyRef = useRef(apply);
  applyRef.current = apply;
  useEffect(() => {
    let live = true;
    client.getEffective().then(
      (answer) => {
        const policy = answer.success ? historyPolicyFromSettings(answer.data) : undefined;
        if (live && policy) applyRef.current(policy);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [client]);
}
