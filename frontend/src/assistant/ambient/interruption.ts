import { useOnboardingStore } from "../../shared/onboarding/onboardingStore.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { useAiStore } from "../store/useAiStore.ts";
import { useAmbientSignals } from "../../shared/ambient/signals.ts";
import type { InterruptionState } from "./types.ts";

/** Why the user must not be interrupted now, or null when a suggestion may be raised. */
export function corvaneInterruption(): InterruptionState | null {
  const work = useCorvaneStore.getState();
  if (work.activeJobId === null && work.jobProgress === null && work.generationHistory.length === 0)
    return "pre-first-op";
  if (useOnboardingStore.getState().tourActive) return "onboarding";
  if (useAiStore.getState().streaming) return "streaming";
  if (useAmbientSignals.getState().bridgeOffline) return "bridge-offline";
  return null;
}
