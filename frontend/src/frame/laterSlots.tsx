import { useCorvaneAmbientWatcher } from "../assistant/ambient/useCorvaneAmbientWatcher.ts";

// Places in the wrapper for the assistant: the host slot renders nothing until the host lands.

export interface AssistantHostSlotProps {
  onClose: () => void;
}

/**
 * Slot for the assistant host in the frame's right panel. The frame renders it inside a Suspense
 * boundary, so the assistant can load from its own script (`lazyNamed`) when it lands.
 */
export function AssistantHostSlot(_props: AssistantHostSlotProps) {
  return null;
}

/** The ambient-suggestion watcher. */
export function useAmbientWatcher(options: { bridgeOffline: boolean }): void {
  useCorvaneAmbientWatcher(options);
}
