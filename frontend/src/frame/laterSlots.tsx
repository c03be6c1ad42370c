// Places in the wrapper for pieces that land later: each renders nothing until then.
import type { BridgeStatusWord } from "./types.ts";

export interface HelpDialogSlotProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Slot for the help and feedback dialog. */
export function HelpDialogSlot(_props: HelpDialogSlotProps) {
  return null;
}

export interface FirstRunSlotProps {
  bridgeStatus: BridgeStatusWord;
  bridgePort: number;
  onRetryBridge: () => void;
  onOpenBridgeSettings: () => void;
  onComplete: (result: { useSampleData: boolean }) => void;
}

/** Slot for the first-run sequence (welcome, Bridge check, tour or wizard). */
export function FirstRunSlot(_props: FirstRunSlotProps) {
  return null;
}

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
