import { useCallback, useEffect, useMemo } from "react";
import { useNavigate } from "react-router";
import { historyPolicyFromSettings } from "../../assistant/preflight/historyPolicy.ts";
import { useAiStore } from "../../assistant/store/useAiStore.ts";
import { downloadJsonArtifact } from "../../host/downloadJson.ts";
import { aiSettingsClient, type AISettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { useAISettings } from "../../settings/ai/useAISettings.ts";
import type { HistoryHandlers } from "../../settings/vantry/types.ts";
import { VantrySettingsSurface } from "../../settings/vantry/VantrySettingsSurface.tsx";

export const SUPPORT_BUNDLE_FILE = "aldrem-vantry-support.json";
export const HISTORY_EXPORT_FILE = "aldrem-corvane-vantry-history.json";
export const HISTORY_CLEARED_TEXT = "Corvane conversation history cleared on this device.";
export const HISTORY_EXPORTED_TEXT = "Corvane conversation history exported.";
export const CLEAR_REFUSED_TEXT =
  "Wait for the background run to finish, or stop all runs, before clearing history.";

/** Saves `value` as JSON; `success` only once the file has reached the download folder. */
async function saveJson(
  fileName: string,
  value: unknown,
  success: string,
): Promise<SettingsOutcome> {
  const saved = await downloadJsonArtifact(fileName, value);
  return saved.ok
    ? { success: true, message: success }
    : { success: false, message: saved.message };
}

/** The stored conversations: the threads that hold a message (a new, empty thread is none). */
export function conversationCount(
  threads: Readonly<Record<string, { messages: readonly unknown[] }>>,
): number {
  return Object.values(threads).filter((thread) => thread.messages.length > 0).length;
}

async function clearHistory(): Promise<SettingsOutcome> {
  return useAiStore.getState().clearAllHistory()
    ? { success: true, message: HISTORY_CLEARED_TEXT }
    : { success: false, message: CLEAR_REFUSED_TEXT };
}

function exportHistory(): Promise<SettingsOutcome> {
  return saveJson(
    HISTORY_EXPORT_FILE,
    useAiStore.getState().exportHistory(),
    HISTORY_EXPORTED_TEXT,
  );
}

export interface AiTabProps {
  /** The valid page to return to, when the address names one. */
  returnTo: string | null;
  client?: AISettingsClient;
}

/** The assistant's settings surface over the Bridge's effective settings and this product's store. */
export function AiTab({ returnTo, client = aiSettingsClient }: AiTabProps) {
  const ai = useAISettings(client);
  const { settings, exportSupportBundle } = ai;
  const navigate = useNavigate();
  const threadCount = useAiStore((state) => conversationCount(state.threads));

  useEffect(() => {
    const policy = historyPolicyFromSettings(settings);
    if (policy) useAiStore.getState().setHistoryPolicy(policy);
  }, [settings]);

  const onExportSupportBundle = useCallback(async () => {
    const { result, bundle } = await exportSupportBundle();
    if (!result.success || bundle === undefined) return result;
    return saveJson(SUPPORT_BUNDLE_FILE, bundle, result.message);
  }, [exportSupportBundle]);

  const history = useMemo<HistoryHandlers>(
    () => ({ scopeName: "Corvane", threadCount, onClear: clearHistory, onExport: exportHistory }),
    [threadCount],
  );
  const onReturnToVantry = useCallback(() => void navigate(-1), [navigate]);

  return (
    <VantrySettingsSurface
      settings={settings}
      loading={ai.loading}
      error={ai.error}
      onRefresh={ai.refresh}
      onConfigureProvider={ai.configureProvider}
      onRemoveCredential={ai.removeCredential}
      onTestConnection={ai.testConnection}
      onTestCapability={ai.testCapability}
      onRevealTarget={ai.revealTarget}
      onSetAutonomy={ai.setAutonomy}
      onSetCapabilityOverride={ai.setCapabilityOverride}
      onSetOperations={ai.setOperations}
      onConfigureHostedInference={ai.configureHostedInference}
      onStopAllRuns={ai.stopAllRuns}
      onExportSupportBundle={onExportSupportBundle}
      history={history}
      onReturnToVantry={onReturnToVantry}
      returnToVantryHref={returnTo ?? undefined}
      hostName="Corvane"
    />
  );
}
