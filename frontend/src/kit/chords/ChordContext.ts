import { createContext, useContext, useEffect, useRef } from "react";
import type { ChordBinding } from "./registry";

export interface ChordContextValue {
  /** Adds a binding; the answer removes exactly that binding. */
  register: (binding: ChordBinding) => () => void;
  /** The current bindings in registration order. */
  chords: readonly ChordBinding[];
}

const noop = () => {};

/** Outside a `ChordProvider` registering does nothing. */
export const ChordContext = createContext<ChordContextValue>({
  register: () => noop,
  chords: [],
});

export function useChordRegistry(): ChordContextValue {
  return useContext(ChordContext);
}

/**
 * Keeps a binding registered while the calling component is mounted and `enabled` is true. The
 * handler that runs is always the latest one given.
 */
export function useChord(binding: ChordBinding, enabled = true): void {
  const { register } = useContext(ChordContext);
  const latest = useRef(binding);
  useEffect(() => {
    latest.current = binding;
  });

  const { chord, label, scope, testId } = binding;
  useEffect(() => {
    if (!enabled) return undefined;
    return register({
      chord,
      label,
      scope,
      testId,
      handler: (event) => latest.current.handler(event),
    });
  }, [register, enabled, chord, label, scope, testId]);
}
