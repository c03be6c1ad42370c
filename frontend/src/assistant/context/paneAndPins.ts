import { useMemo } from "react";
import type { StoreApi, UseBoundStore } from "zustand";
import type { AiPinContext } from "../types.ts";
import type { PaneSelection, Pin, SelectionState } from "../../shared/selection/selectionStore.ts";

export interface PaneAndPins {
  /** The current selection record, or null when none is current. */
  pane: PaneSelection | null;
  pins: AiPinContext[];
}

export type SelectionStore = UseBoundStore<StoreApi<SelectionState>>;

/** The current selection of a store's state, or null. */
export function currentPane(state: SelectionState): PaneSelection | null {
  const key = state.currentPaneKey;
  return key === null ? null : (state.paneSelections[key] ?? null);
}

/** The pins as sent with a request: without their pinning time. */
export function pinsForContext(pins: readonly Pin[]): AiPinContext[] {
  return pins.map(({ id, kind, summary, fullPayload }) => ({ id, kind, summary, fullPayload }));
}

/** A hook answering the store's current selection and its pins; both keep their identity. */
export function createPaneAndPins(store: SelectionStore): () => PaneAndPins {
  return function usePaneAndPins() {
    const pane = store(currentPane);
    const storedPins = store((state) => state.pins);
    const pins = useMemo(() => pinsForContext(storedPins), [storedPins]);
    return { pane, pins };
  };
}
