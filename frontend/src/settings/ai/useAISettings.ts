import { useCallback, useRef } from "react";
import { useBridgeCall } from "../../bridge/useBridgeCall.ts";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { countOf } from "../../kit/numbers.ts";
import type {
  AISettingsClient,
  AutonomyLevel,
  HostedInferenceSettings,
  OperationsSettings,
  ProviderConfiguration,
} from "../../shared/ai/aiSettingsClient.ts";
import type { EffectiveSettings, SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";

export const SETTINGS_REVISION_CONFLICT = "SETTINGS_REVISION_CONFLICT";

export const REFUSED_TEXT = "The Bridge refused this settings change.";
export const REVEAL_REFUSED_TEXT = "The Bridge refused to reveal this target.";
export const STOP_FAILED_TEXT = "Background runs could not be stopped.";
export const BUNDLE_FAILED_TEXT = "The support bundle could not be prepared.";
export const BUNDLE_READY_TEXT = "Redacted support bundle prepared.";

export interface SupportBundleOutcome {
  result: SettingsOutcome;
  bundle?: unknown;
}

export interface AISettings {
  settings: EffectiveSettings | null;
  loading: boolean;
  error: string | null;
  refresh: () => Promise<void>;
  configureProvider: (configuration: ProviderConfiguration) => Promise<SettingsOutcome>;
  removeCredential: (providerId: string) => Promise<SettingsOutcome>;
  testConnection: (providerId: string) => Promise<SettingsOutcome>;
  testCapability: (providerId: string) => Promise<SettingsOutcome>;
  revealTarget: (providerId: string) => Promise<SettingsOutcome>;
  setAutonomy: (level: AutonomyLevel) => Promise<SettingsOutcome>;
  setCapabilityOverride: (enabled: boolean) => Promise<SettingsOutcome>;
  setOperations: (operations: OperationsSettings) => Promise<SettingsOutcome>;
  configureHostedInference: (hosted: HostedInferenceSettings) => Promise<SettingsOutcome>;
  stopAllRuns: () => Promise<SettingsOutcome>;
  exportSupportBundle: () => Promise<SupportBundleOutcome>;
}

/** "1 background run stopped.", "3 background runs stopped." */
export function stoppedRunsText(count: number): string {
  return `${countOf(count, "background run")} stopped.`;
}

function failureMessage(result: BridgeResult<unknown>, fallback: string): string {
  const message = result.error?.message;
  return typeof message === "string" && message !== "" ? message : fallback;
}

async function settle<T>(request: () => Promise<BridgeResult<T>>): Promise<BridgeResult<T>> {
  try {
    return await request();
  } catch {
    return { success: false };
  }
}

function dataField(result: BridgeResult<unknown>, field: string): unknown {
  const data = result.data;
  return typeof data === "object" && data !== null
    ? (data as Record<string, unknown>)[field]
    : undefined;
}

/**
 * The effective settings, loaded once on mount, and the change calls as outcomes. A change based
 * on an outdated revision reloads the settings once before its failure is answered.
 */
export function useAISettings(client: AISettingsClient): AISettings {
  const load = useCallback(() => client.getEffective(), [client]);
  const { data: settings, loading, error, refetch } = useBridgeCall(load);
  const revision = useRef("");
  revision.current = settings?.revision ?? "";

  /** Runs a change that carries the revision; on a conflict, waits for one reload. */
  const revised = useCallback(
    async (
      request: (rev: string) => Promise<BridgeResult<unknown>>,
      success: string,
    ): Promise<SettingsOutcome> => {
      const result = await settle(() => request(revision.current));
      if (result.success) return { success: true, message: success };
      const message = failureMessage(result, REFUSED_TEXT);
      if (result.error?.code !== SETTINGS_REVISION_CONFLICT) return { success: false, message };
      await refetch();
      return { success: false, message, conflict: true };
    },
    [refetch],
  );

  const configureProvider = useCallback(
    (configuration: ProviderConfiguration) =>
      revised((rev) => {
        const { expectedRevision: _ignored, ...body } = configuration;
        return client.configureProvider(rev === "" ? body : { ...body, expectedRevision: rev });
      }, "Provider updated."),
    [client, revised],
  );
  const removeCredential = useCallback(
    (id: string) => revised((rev) => client.removeCredential(id, rev), "Credential removed."),
    [client, revised],
  );
  const testCapability = useCallback(
    (id: string) =>
      revised((rev) => client.testCapability(id, rev), "Capability evidence updated."),
    [client, revised],
  );
  const setAutonomy = useCallback(
    (level: AutonomyLevel) =>
      revised((rev) => client.setAutonomy(level, rev), "Maximum autonomy updated."),
    [client, revised],
  );
  const setCapabilityOverride = useCallback(
    (enabled: boolean) =>
      revised((rev) => client.setCapabilityOverride(enabled, rev), "Capability override updated."),
    [client, revised],
  );
  const setOperations = useCallback(
    (operations: OperationsSettings) =>
      revised((rev) => client.setOperations(operations, rev), "Operations policy updated."),
    [client, revised],
  );
  const configureHostedInference = useCallback(
    (hosted: HostedInferenceSettings) =>
      revised(
        (rev) => client.configureHostedInference(hosted, rev),
        "Hosted inference settings updated.",
      ),
    [client, revised],
  );

  const testConnection = useCallback(
    async (id: string) => {
      const result = await settle(() => client.testConnection(id));
      return result.success
        ? { success: true, message: "Connection is ready." }
        : { success: false, message: failureMessage(result, REFUSED_TEXT) };
    },
    [client],
  );

  const revealTarget = useCallback(
    async (id: string): Promise<SettingsOutcome> => {
      const result = await settle(() => client.revealTarget(id));
      if (!result.success)
        return { success: false, message: failureMessage(result, REVEAL_REFUSED_TEXT) };
      const endpoint = dataField(result, "endpoint");
      const outcome: SettingsOutcome = {
        success: true,
        message: "Private target revealed for editing.",
      };
      if (typeof endpoint === "string") outcome.value = endpoint;
      return outcome;
    },
    [client],
  );

  // Without a count the Bridge has not said what it stopped.
  const stopAllRuns = useCallback(async () => {
    const result = await settle(() => client.stopAllRuns());
    const count = dataField(result, "stoppedRuns");
    return result.success && typeof count === "number" && Number.isFinite(count)
      ? { success: true, message: stoppedRunsText(count) }
      : { success: false, message: failureMessage(result, STOP_FAILED_TEXT) };
  }, [client]);

  const exportSupportBundle = useCallback(async (): Promise<SupportBundleOutcome> => {
    const result = await settle(() => client.exportSupportBundle());
    if (result.success && result.data !== undefined) {
      return { result: { success: true, message: BUNDLE_READY_TEXT }, bundle: result.data };
    }
    return { result: { success: false, message: failureMessage(result, BUNDLE_FAILED_TEXT) } };
  }, [client]);

  return {
    settings,
    loading,
    error: error?.message ?? null,
    refresh: refetch,
    configureProvider,
    removeCredential,
    testConnection,
    testCapability,
    revealTarget,
    setAutonomy,
    setCapabilityOverride,
    setOperations,
    configureHostedInference,
    stopAllRuns,
    exportSupportBundle,
  };
}
