import { useCorvaneAmbientWatcher } from "../assistant/ambient/useCorvaneAmbientWatcher.ts";
import { useThreadStorageNotice } from "../assistant/store/useThreadStorageNotice.ts";
import { CopilotHost } from "../assistant/host/copilotHostSlot.tsx";
import { populationClient } from "./populationClient.ts";

// Places in the wrapper for the assistant.

export interface AssistantHostSlotProps {
  onClose: () => void;
}

/**
 * The assistant host in the frame's right panel, loaded from its own script. The frame renders
 * it inside an error boundary and a Suspense boundary.
 */
export function AssistantHostSlot({ onClose }: AssistantHostSlotProps) {
  return <CopilotHost onClose={onClose} populationClient={populationClient} />;
}

/** The ambient-suggestion watcher. */
export function useAmbientWatcher(options: { bridgeOffline: boolean }): void {
  useCorvaneAmbientWatcher(options);
}

/** The notice that the assistant's conversations outgrew the device's storage. */
export function useAssistantStorageNotice(): void {
  useThreadStorageNotice();
}
