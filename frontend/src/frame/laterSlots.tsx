// Places in the wrapper for pieces that land later: each renders nothing until then.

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

/** Slot for the ambient-suggestion watcher; does nothing yet. */
export function useAmbientWatcher(_options: { bridgeOffline: boolean }): void {}
