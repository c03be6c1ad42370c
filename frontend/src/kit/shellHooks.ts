import { useCallback, useSyncExternalStore } from "react";
import { useShortcut } from "./chords/ChordContext";

/**
 * Calls `handler` and prevents the default action when "," is pressed with meta or control and
 * without alt and shift, unless the press comes from a field that takes typing.
 */
export function useSettingsShortcut(handler: () => void): void {
  useShortcut({ chord: "mod+,", scope: "global", skipTextFields: true, handler });
}

function subscribeToResize(onChange: () => void): () => void {
  window.addEventListener("resize", onChange);
  return () => window.removeEventListener("resize", onChange);
}

/** True while the window is narrower than `breakpoint` pixels; follows resizes. */
export function useIsNarrowViewport(breakpoint = 768): boolean {
  const isNarrow = useCallback(() => window.innerWidth < breakpoint, [breakpoint]);
  return useSyncExternalStore(subscribeToResize, isNarrow, () => false);
}
