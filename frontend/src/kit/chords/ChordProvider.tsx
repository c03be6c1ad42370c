import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import { ChordContext, type ChordContextValue } from "./ChordContext";
import { createChordRegistry } from "./registry";
import type { ShortcutCheatsheetProps } from "./ShortcutCheatsheet";

type Cheatsheet = (props: ShortcutCheatsheetProps) => ReactNode;

// The cheatsheet comes from its own script, loaded the first time it opens.
let loadedCheatsheet: Cheatsheet | null = null;

const DIALOG_SELECTOR = '[role="dialog"], [role="alertdialog"], dialog[open]';

function anyDialogShown(): boolean {
  return document.querySelector(DIALOG_SELECTOR) !== null;
}

/**
 * Holds the page's keyboard registry, dispatches the window's key presses to it and owns the
 * shortcut cheatsheet, toggled by mod+/.
 */
export function ChordProvider({ children }: { children: ReactNode }) {
  const [registry] = useState(createChordRegistry);
  const chords = useSyncExternalStore(registry.subscribe, registry.list, registry.list);
  const [cheatsheetOpen, setCheatsheetOpen] = useState(false);
  const [Cheatsheet, setCheatsheet] = useState<Cheatsheet | null>(() => loadedCheatsheet);
  const openRef = useRef(cheatsheetOpen);
  useEffect(() => {
    openRef.current = cheatsheetOpen;
  }, [cheatsheetOpen]);

  const openCheatsheet = useCallback(() => {
    if (!openRef.current && !anyDialogShown()) setCheatsheetOpen(true);
  }, []);
  const toggleCheatsheet = useCallback(() => {
    if (openRef.current) setCheatsheetOpen(false);
    else openCheatsheet();
  }, [openCheatsheet]);

  useEffect(
    () =>
      registry.registerLast({
        chord: "mod+/",
        label: "Keyboard shortcuts",
        scope: "global",
        testId: "cheatsheet",
        handler: toggleCheatsheet,
      }),
    [registry, toggleCheatsheet],
  );

  useEffect(() => registry.listen(window), [registry]);

  useEffect(() => {
    if (!cheatsheetOpen || Cheatsheet !== null) return;
    let live = true;
    import("./ShortcutCheatsheet").then(
      ({ ShortcutCheatsheet }) => {
        loadedCheatsheet = ShortcutCheatsheet;
        if (live) setCheatsheet(() => ShortcutCheatsheet);
      },
      // Not loaded: it stays closed, and the next press tries again.
      () => live && setCheatsheetOpen(false),
    );
    return () => {
      live = false;
    };
  }, [cheatsheetOpen, Cheatsheet]);

  const value = useMemo<ChordContextValue>(
    () => ({ register: registry.register, chords, openCheatsheet, watch: registry.watch }),
    [registry, chords, openCheatsheet],
  );

  return (
    <ChordContext.Provider value={value}>
      {children}
      {Cheatsheet !== null && (
        <Cheatsheet open={cheatsheetOpen} onOpenChange={setCheatsheetOpen} chords={chords} />
      )}
    </ChordContext.Provider>
  );
}
