import { createContext, useContext, useEffect, useRef } from "react";
import type { ChordBinding, Shortcut } from "./registry";

export interface ChordContextValue {
  /** Adds a shortcut; the answer removes exactly that shortcut. */
  register: (shortcut: Shortcut) => () => void;
  /** The shortcuts the cheatsheet lists, in registration order. */
  chords: readonly ChordBinding[];
  /** Opens the shortcut cheatsheet unless another dialog is shown. */
  openCheatsheet: () => void;
  /** Shows every key press to `listener` before any shortcut runs; the answer stops that. */
  watch: (listener: (event: KeyboardEvent) => void) => () => void;
}

const noop = () => {};

/** Outside a `ChordProvider` a watcher hears the document's presses itself. */
function watchDocument(listener: (event: KeyboardEvent) => void): () => void {
  document.addEventListener("keydown", listener, true);
  return () => document.removeEventListener("keydown", listener, true);
}

/** Outside a `ChordProvider` registering does nothing. */
export const ChordContext = createContext<ChordContextValue>({
  register: () => noop,
  chords: [],
  openCheatsheet: noop,
  watch: watchDocument,
});

export function useChordRegistry(): ChordContextValue {
  return useContext(ChordContext);
}

/**
 * Keeps a shortcut registered while the calling component is mounted and `enabled` is true. The
 * handler that runs is always the latest one given.
 */
export function useShortcut(shortcut: Shortcut, enabled = true): void {
  const { register } = useContext(ChordContext);
  const latest = useRef(shortcut);
  useEffect(() => {
    latest.current = shortcut;
  });

  const { chord, label, scope, testId, capture, skipTextFields, anyModifiers, keys, keepDefault } =
    shortcut;
  useEffect(() => {
    if (!enabled) return undefined;
    return register({
      chord,
      label,
      scope,
      testId,
      capture,
      skipTextFields,
      anyModifiers,
      keys,
      keepDefault,
      handler: (event) => latest.current.handler(event),
    });
  }, [
    register,
    enabled,
    chord,
    label,
    scope,
    testId,
    capture,
    skipTextFields,
    anyModifiers,
    keys,
    keepDefault,
  ]);
}

/** Shows `listener` (always the latest one given) every key press while the caller is mounted. */
export function useKeyWatch(listener: (event: KeyboardEvent) => void): void {
  const { watch } = useContext(ChordContext);
  const latest = useRef(listener);
  useEffect(() => {
    latest.current = listener;
  });
  useEffect(() => watch((event) => latest.current(event)), [watch]);
}

/** A shortcut listed in the cheatsheet under its label. */
export const useChord: (binding: ChordBinding, enabled?: boolean) => void = useShortcut;
