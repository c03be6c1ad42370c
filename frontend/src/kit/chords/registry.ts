import { chordMatches, parseChord, sameChord, type KeyPress, type ParsedChord } from "./chordText";

/**
 * "layer": the keys of an open layer (dialog, coach mark, tooltip), taken before every surface and
 * global shortcut, the newest layer first. "surface": the shortcuts of the surface shown, which
 * win over global ones.
 */
export type ChordScope = "global" | "surface" | "layer";

/** One keyboard shortcut of the page. */
export interface Shortcut {
  /** Chord text such as "mod+shift+c", "escape" or "shift+tab". */
  chord: string;
  scope: ChordScope;
  /** Answering false leaves the press to the browser: its default action is not prevented. */
  handler: (event: KeyboardEvent) => void | false;
  /** With `testId`, lists the shortcut in the cheatsheet. */
  label?: string;
  /** Identifies the shortcut's row in the cheatsheet. */
  testId?: string;
  /** Runs in the window's capture phase, before the page's own listeners, and stops the press. */
  capture?: boolean;
  /** Leaves the presses that the field they come from keeps (`fieldTakesPress`) alone. */
  skipTextFields?: boolean;
  /** Also fires with further modifiers held (mod+K with shift is still the palette's key). */
  anyModifiers?: boolean;
  /** Takes the presses this answers true for instead of the chord's; the chord then names them. */
  keys?: (press: KeyPress) => boolean;
  /** Takes the press without preventing the browser's default action. */
  keepDefault?: boolean;
}

/** A shortcut listed in the cheatsheet. */
export interface ChordBinding extends Shortcut {
  label: string;
  testId: string;
}

interface Entry {
  shortcut: Shortcut;
  parsed: ParsedChord;
}

export interface ChordRegistry {
  /** Adds a shortcut; the answer removes exactly that shortcut. */
  register(shortcut: Shortcut): () => void;
  /** Adds a shortcut that stays after every shortcut added through `register`. */
  registerLast(shortcut: Shortcut): () => void;
  /** The listed shortcuts in registration order; the same list until something changes. */
  list(): readonly ChordBinding[];
  subscribe(listener: () => void): () => void;
  /**
   * Runs the shortcut a press selects in the given phase and prevents the default action unless
   * the handler answers false; answers whether the press was taken.
   */
  dispatch(event: KeyboardEvent, phase?: "capture" | "bubble"): boolean;
  /** Shows every press to `listener` first, in the capture phase; it takes none. */
  watch(listener: (event: KeyboardEvent) => void): () => void;
  /** Dispatches the key presses that reach `target`, in both phases; the answer stops that. */
  listen(target: Window): () => void;
}

// The input types that take typed text; radios, check boxes, buttons, sliders, colour and file
// pickers take none. An unknown type reads as "text".
const TEXT_INPUT_TYPES = new Set([
  "text",
  "search",
  "email",
  "url",
  "tel",
  "password",
  "number",
  "date",
  "datetime-local",
  "month",
  "time",
  "week",
]);

/** Whether `target` is a field that takes typing: a text input, a text area or editable content. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(target.type);
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  const editable = target.closest("[contenteditable]");
  return editable !== null && editable.getAttribute("contenteditable") !== "false";
}

// A list to pick from: a native select, or a combobox button such as the kit's select trigger.
const PICK_LIST = "select, button[role=combobox]";

/**
 * Whether the field a press comes from keeps it for itself: a text field every press; a pick list
 * its plain keys (typing picks, arrows, Space and Enter open), but not Escape, Tab or a chord with
 * control, meta or alt.
 */
export function fieldTakesPress(target: EventTarget | null, press: KeyPress): boolean {
  if (isEditableTarget(target)) return true;
  if (!(target instanceof Element) || target.closest(PICK_LIST) === null) return false;
  if (press.ctrlKey || press.metaKey || press.altKey) return false;
  return press.key !== "Escape" && press.key !== "Tab";
}

function isListed(shortcut: Shortcut): shortcut is ChordBinding {
  return shortcut.label !== undefined && shortcut.testId !== undefined;
}

/** A press the input method is composing, or one that an earlier listener already handled. */
function isTaken(event: KeyboardEvent): boolean {
  return event.defaultPrevented || event.isComposing || event.keyCode === 229;
}

/** Of the entries a press matches, the one that runs. */
function selectEntry(entries: readonly Entry[], press: KeyPress): Entry | undefined {
  if (typeof press.key !== "string") return undefined;
  const matched = entries.filter(({ shortcut, parsed }) =>
    shortcut.keys ? shortcut.keys(press) : chordMatches(parsed, press, shortcut.anyModifiers),
  );
  if (matched.length === 0) return undefined;
  const layers = matched.filter((entry) => entry.shortcut.scope === "layer");
  if (layers.length > 0) return layers[layers.length - 1];
  const surface = matched.filter((entry) => entry.shortcut.scope === "surface");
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
  const watchers = new Set<(event: KeyboardEvent) => void>();
  let snapshot: readonly ChordBinding[] = [];

  const all = (): Entry[] => [...head, ...tail];

  const changed = () => {
    const listed = all()
      .map((entry) => entry.shortcut)
      .filter(isListed);
    const same = listed.length === snapshot.length && listed.every((s, i) => s === snapshot[i]);
    if (same) return;
    snapshot = listed;
    for (const listener of [...listeners]) listener();
  };

  const warnIfDuplicate = (entry: Entry) => {
    const { shortcut } = entry;
    if (!isListed(shortcut)) return;
    const existing = all().find(
      (other) =>
        isListed(other.shortcut) &&
        other.shortcut.scope === shortcut.scope &&
        sameChord(other.parsed, entry.parsed),
    );
    if (existing) {
      console.warn(
        `[chord-registry] duplicate chord "${shortcut.chord}" in scope "${shortcut.scope}": ` +
          `already bound to "${existing.shortcut.label}", now also "${shortcut.label}"`,
      );
    }
  };

  const add = (list: Entry[], shortcut: Shortcut): (() => void) => {
    const entry: Entry = { shortcut, parsed: parseChord(shortcut.chord) };
    warnIfDuplicate(entry);
    list.push(entry);
    changed();
    return () => {
      const index = list.indexOf(entry);
      if (index < 0) return;
      list.splice(index, 1);
      changed();
    };
  };

  const dispatch = (event: KeyboardEvent, phase: "capture" | "bubble" = "bubble"): boolean => {
    if (isTaken(event)) return false;
    const capture = phase === "capture";
    const taken = fieldTakesPress(event.target, event);
    const candidates = all().filter(
      ({ shortcut }) =>
        (shortcut.capture ?? false) === capture && !(taken && shortcut.skipTextFields),
    );
    const entry = selectEntry(candidates, event);
    if (!entry) return false;
    if (entry.shortcut.handler(event) === false) return false;
    if (!entry.shortcut.keepDefault) event.preventDefault();
    if (capture) event.stopPropagation();
    return true;
  };

  return {
    register: (shortcut) => add(head, shortcut),
    registerLast: (shortcut) => add(tail, shortcut),
    list: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    dispatch,
    watch(listener) {
      watchers.add(listener);
      return () => {
        watchers.delete(listener);
      };
    },
    listen(target) {
      const onCapture = (event: KeyboardEvent) => {
        for (const watcher of [...watchers]) watcher(event);
        dispatch(event, "capture");
      };
      const onBubble = (event: KeyboardEvent) => void dispatch(event, "bubble");
      target.addEventListener("keydown", onCapture, true);
      target.addEventListener("keydown", onBubble);
      return () => {
        target.removeEventListener("keydown", onCapture, true);
        target.removeEventListener("keydown", onBubble);
      };
    },
  };
}
