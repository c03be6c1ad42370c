import { useCorvaneAmbientWatcher } from "../assistant/ambient/useCorvaneAmbientWatcher.ts";
import { useThreadStorageNotice } from "../assistant/store/useThreadStorageNotice.ts";
import { CopilotHost, retryCopilotHost } from "../assistant/host/copilotHostSlot.tsx";
import { ErrorBoundary } from "../frame/errors/ErrorBoundary.tsx";
import { ErrorState } from "../frame/errors/ErrorState.tsx";
import { populationClient } from "./populationClient.ts";

// Places in the wrapper for the assistant.

export interface AssistantHostSlotProps {
  onClose: () => void;
}

/**
 * The assistant host in the frame's right panel, loaded from its own script; render it inside a
 * Suspense boundary. Its "Try again" after a failure loads the script again.
 */
export function AssistantHostSlot({ onClose }: AssistantHostSlotProps) {
  return (
    <ErrorBoundary
      fallback={(_error, reset) => (
        <ErrorState
          onRetry={() => {
            retryCopilotHost();
            reset();
          }}
        />
      )}
    >
      <CopilotHost onClose={onClose} populationClient={populationClient} />
    </ErrorBoundary>
  );
}

/** The ambient-suggestion watcher. */
export function useAmbientWatcher(options: { bridgeOffline: boolean }): void {
  useCorvaneAmbientWatcher(options);
}

/** The notice that the assistant's conversations outgrew the device's storage. */
export function useAssistantStorageNotice(): void {
  useThreadStorageNotice();
}
