import { create } from "zustand";
import type { VantryPosture } from "../types.ts";

// The copilot panel's own state: whether it is shown, a prompt waiting to be placed in the
// composer, and the composer's text. Memory only (the frame keeps the open flag itself).

/** A prompt to place in the composer and the posture to switch to. */
export interface CopilotSeed {
  prompt: string;
  mode: VantryPosture;
}

export interface CopilotUiState {
  open: boolean;
  seed: CopilotSeed | null;
  draft: string;
  setOpen: (open: boolean) => void;
  toggle: () => void;
  openCopilot: () => void;
  openWithSeed: (seed: CopilotSeed) => void;
  consumeSeed: () => void;
  setDraft: (draft: string) => void;
}

export const useCopilotUiStore = create<CopilotUiState>()((set) => ({
  open: false,
  seed: null,
  draft: "",
  setOpen: (open) => set({ open }),
  toggle: () => set((state) => ({ open: !state.open })),
  openCopilot: () => set({ open: true }),
  openWithSeed: (seed) => set({ open: true, seed }),
  consumeSeed: () => set({ seed: null }),
  setDraft: (draft) => set({ draft }),
}));
