import { useEffect } from "react";
import { create } from "zustand";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";

// Stands in for the assistant panel store until the assistant lands: only its open flag.

export interface CopilotOpenState {
  open: boolean;
  setOpen: (open: boolean) => void;
  toggle: () => void;
}

export const useCopilotOpenStore = create<CopilotOpenState>()((set) => ({
  open: false,
  setOpen: (open) => set({ open }),
  toggle: () => set((state) => ({ open: !state.open })),
}));

/** Whether the stored record asks for an open panel; anything unreadable means closed. */
export function readStoredCopilotOpen(): boolean {
  const record = kvStore.getJSON<{ open?: unknown }>(STORAGE_KEYS.copilotOpen);
  return typeof record === "object" && record !== null && record.open === true;
}

/** Opens the panel when the stored record says so, then stores every later change as {open}. */
export function useCopilotOpenPersistence(): void {
  useEffect(() => {
    const store = useCopilotOpenStore;
    if (readStoredCopilotOpen()) store.getState().setOpen(true);
    return store.subscribe((state, previous) => {
      if (state.open !== previous.open) kvStore.set(STORAGE_KEYS.copilotOpen, { open: state.open });
    });
  }, []);
}
