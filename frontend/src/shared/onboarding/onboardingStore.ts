import { create } from "zustand";
import { CORVANE_TOUR_KEY, readTourRecord, writeTourRecord } from "./tourRecord.ts";

export interface OnboardingState {
  tourActive: boolean;
  forceResume: boolean;
  wizardRequested: boolean;
  /** Counts the resumes: each one restarts the tour, also one already on screen. */
  resumes: number;
  startTour: () => void;
  /** Replays the tour from its first step, also a finished or dismissed one. */
  resumeTour: () => void;
  endTour: () => void;
  openWizard: () => void;
  consumeWizardRequest: () => void;
}

/** In memory only: the guided tour's flags and a pending request to open the wizard. */
export const useOnboardingStore = create<OnboardingState>()((set) => ({
  tourActive: false,
  forceResume: false,
  wizardRequested: false,
  resumes: 0,
  startTour: () => set({ tourActive: true, forceResume: false }),
  resumeTour: () => {
    const record = readTourRecord(CORVANE_TOUR_KEY);
    if (record !== null && record.status !== "completed") {
      writeTourRecord(CORVANE_TOUR_KEY, { ...record, step: 0 });
    }
    set((state) => ({ tourActive: true, forceResume: true, resumes: state.resumes + 1 }));
  },
  endTour: () => set({ tourActive: false, forceResume: false }),
  openWizard: () => set({ wizardRequested: true }),
  consumeWizardRequest: () => set({ wizardRequested: false }),
}));
