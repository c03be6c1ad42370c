import { useCorvaneAmbientWatcher } from "../assistant/ambient/useCorvaneAmbientWatcher.ts";
import { useThreadStorageNotice } from "../assistant/store/useThreadStorageNotice.ts";

export interface AssistantWatchersProps {
  bridgeOffline: boolean;
}

/** The assistant's work beside every page: the ambient suggestions and the storage notices. */
export function AssistantWatchers({ bridgeOffline }: AssistantWatchersProps) {
  useCorvaneAmbientWatcher({ bridgeOffline });
  useThreadStorageNotice();
  return null;
}
