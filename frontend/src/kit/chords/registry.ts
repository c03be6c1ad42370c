import { chordMatches, parseChord, sameChord, type KeyPress, type ParsedChord } from "./chordText";

export type ChordScope = "global" | "surface";

/** One named keyboard chord. */
export interface ChordBinding {
  /** Chord text such as "mod+shift+c". */
  chord: string;
  /** Shown in the cheatsheet. */
  label: string;
  scope: ChordScope;
  handler: (event: KeyboardEvent) => void;
  /** Identifies the binding's row in the cheatsheet. */
  testId: string;
}

interface Entry {
  binding: ChordBinding;
  parsed: ParsedChord;
}

export interface ChordRegistry {
  /** Adds a binding; the answer removes exactly that binding. */
  register(binding: ChordBinding): () => void;
  /** Adds a binding that stays after every binding added through `register`. */
  registerLast(binding: ChordBinding): () => void;
  /** The bindings in registration order; the same list until something changes. */
  list(): readonly ChordBinding[];
  subscribe(listener: () => void): () => void;
  /** Runs the binding a press selects and prevents the default action; answers whether one ran. */
  dispatch(event: KeyboardEvent): boolean;
}

/** Of the entries a press matches, the one that runs. */
function selectEntry(entries: readonly Entry[], press: KeyPress): Entry | undefined {
  const matched = entries.filter((entry) => chordMatches(entry.parsed, press));
  if (matched.length === 0) return undefined;
  const surface = matched.filter((entry) => entry.binding.scope === "surface");
  const kept = surface.length > 0 ? surface : matched;
  if (press.ctrlKey) {
    const ctrlBound = kept.find((entry) => entry.parsed.ctrl);
    if (ctrlBound) return ctrlBound;
  }
  return kept[0];
}

export function createChordRegistry(): ChordRegistry {
  const head: Entry[] = [];
  const tail: Entry[] = [];
  const listeners = new Set<() => void>();
  let snapshot: readonly ChordBinding[] = [];

  const all = (): Entry[] => [...head, ...tail];

  const changed = () => {
    snapshot = all().map((entry) => entry.binding);
    for (const listener of [...listeners]) listener();
  };

  const add = (list: Entry[], binding: ChordBinding): (() => void) => {
    const entry: Entry = { binding, parsed: parseChord(binding.chord) };
    const existing = all().find(
      (other) => other.binding.scope === binding.scope && sameChord(other.parsed, entry.parsed),
    );
    if (existing) {
      console.warn(
        `[chord-registry] duplicate chord "${binding.chord}" in scope "${binding.scope}": ` +
          `already bound to "${existing.binding.label}", now also "${binding.label}"`,
      );
    }
    list.push(entry);
    changed();
    return () => {
      const index = list.indexOf(entry);
      if (index < 0) return;
      list.splice(index, 1);
      changed();
    };
  };

  return {
    register: (binding) => add(head, binding),
    registerLast: (binding) => add(tail, binding),
    list: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    dispatch(event) {
      const entry = selectEntry(all(), event);
      if (!entry) return false;
      event.preventDefault();
      entry.binding.handler(event);
      return true;
    },
  };
}
