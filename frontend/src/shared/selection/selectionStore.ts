import { create } from "zustand";

// What each page shows now, and what the user pinned for the assistant. Memory only.

/** A page's selection: `kind` is its pane key; the page's own fields beside it. */
export interface PaneSelection {
  kind: string;
  syntheticArtifact?: unknown;
  [field: string]: unknown;
}

export interface Pin {
  id: string;
  kind: string;
  summary: string;
  fullPayload: unknown;
  pinnedAt: string;
}

export type NewPin = Omit<Pin, "pinnedAt">;

export const MAX_PINS = 10;
export const MAX_PIN_PAYLOAD_CHARS = 8192;

export interface SelectionState {
  paneSelections: Record<string, PaneSelection>;
  currentPaneKey: string | null;
  pins: Pin[];
  setPaneSelection: (key: string, selection: PaneSelection) => void;
  clearPaneSelection: (key: string) => void;
  addPin: (pin: NewPin) => void;
  removePin: (id: string) => void;
  clearPins: () => void;
}

/** The payload as kept on a pin: whole up to the limit, else a truncation record. */
export function boundedPinPayload(payload: unknown): unknown {
  let text: string | undefined;
  try {
    text = JSON.stringify(payload);
  } catch {
    return { _unserializable: true };
  }
  if (text === undefined) return { _unserializable: true };
  if (text.length <= MAX_PIN_PAYLOAD_CHARS) return payload;
  return {
    _truncated: true,
    _originalBytes: text.length,
    preview: `${text.slice(0, MAX_PIN_PAYLOAD_CHARS)}… (truncated)`,
  };
}

export const useSelectionStore = create<SelectionState>()((set) => ({
  paneSelections: {},
  currentPaneKey: null,
  pins: [],
  setPaneSelection: (key, selection) =>
    set((state) => ({
      paneSelections: { ...state.paneSelections, [key]: selection },
      currentPaneKey: key,
    })),
  clearPaneSelection: (key) =>
    set((state) => {
      const { [key]: _cleared, ...rest } = state.paneSelections;
      return {
        paneSelections: rest,
        currentPaneKey: state.currentPaneKey === key ? null : state.currentPaneKey,
      };
    }),
  addPin: (pin) =>
    set((state) => {
      if (state.pins.some((each) => each.id === pin.id)) return state;
      const kept: Pin = {
        id: pin.id,
        kind: pin.kind,
        summary: pin.summary,
        fullPayload: boundedPinPayload(pin.fullPayload),
        pinnedAt: new Date().toISOString(),
      };
      return { pins: [kept, ...state.pins].slice(0, MAX_PINS) };
    }),
  removePin: (id) => set((state) => ({ pins: state.pins.filter((each) => each.id !== id) })),
  clearPins: () => set({ pins: [] }),
}));
