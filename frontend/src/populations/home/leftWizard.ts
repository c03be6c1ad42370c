import { create } from "zustand";

interface LeftWizardState {
  /** The active job whose wizard the user left with "Back"; it no longer holds the wizard open. */
  leftJob: string | null;
  leave: (jobId: string | null) => void;
}

/** Kept while the window's page lives, so returning to the home page keeps the wizard left. */
export const useLeftWizard = create<LeftWizardState>()((set) => ({
  leftJob: null,
  leave: (leftJob) => set({ leftJob }),
}));
