import { useEffect } from "react";
import { useCopilotUiStore } from "../assistant/copilot/copilotUiStore.ts";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";

// The frame keeps the copilot's open flag across page loads.

/** Whether the stored record asks for an open panel; anything unreadable means closed. */
export function readStoredCopilotOpen(): boolean {
  const record = kvStore.getJSON<{ open?: unknown }>(STORAGE_KEYS.copilotOpen);
  return typeof record === "object" && record !== null && record.open === true;
}

/** Opens the panel when the stored record says so, then stores every later change as {open}. */
export function useCopilotOpenPersistence(): void {
  useEffect(() => {
    const store = useCopilotUiStore;
    if (readStoredCopilotOpen()) store.getState().setOpen(true);
    return store.subscribe((state, previous) => {
      if (state.open !== previous.open) kvStore.set(STORAGE_KEYS.copilotOpen, { open: state.open });
    });
  }, []);
}
