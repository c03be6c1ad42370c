/** A chord text such as "mod+shift+c", read into its modifier flags and key. */
export interface ParsedChord {
  /** Meta or control. */
  mod: boolean;
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
  /** The key in lower case; empty when the text names none, and then the chord never fires. */
  key: string;
}

export const COMMAND_SYMBOL = "\u2318";
export const CONTROL_SYMBOL = "\u2303";
export const OPTION_SYMBOL = "\u2325";
export const SHIFT_SYMBOL = "\u21e7";

export function parseChord(chord: string): ParsedChord {
  const parsed: ParsedChord = { mod: false, ctrl: false, alt: false, shift: false, key: "" };
  for (const raw of chord.split("+")) {
    const token = raw.trim().toLowerCase();
    switch (token) {
      case "mod":
      case "cmd":
      case "command":
      case COMMAND_SYMBOL:
        parsed.mod = true;
        break;
      case "ctrl":
      case "control":
      case CONTROL_SYMBOL:
        parsed.ctrl = true;
        break;
      case "alt":
      case "option":
      case OPTION_SYMBOL:
        parsed.alt = true;
        break;
      case "shift":
      case SHIFT_SYMBOL:
        parsed.shift = true;
        break;
      default:
        parsed.key = token;
    }
  }
  return parsed;
}

/** The modifier state of a key press. */
export type KeyPress = Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "altKey" | "shiftKey">;

/**
 * Whether a press is this chord: its key and the required modifiers, and, unless `anyModifiers`,
 * no modifier beyond them.
 */
export function chordMatches(chord: ParsedChord, press: KeyPress, anyModifiers = false): boolean {
  if (chord.key === "" || typeof press.key !== "string") return false;
  if (press.key.toLowerCase() !== chord.key) return false;
  if (chord.mod && !(press.metaKey || press.ctrlKey)) return false;
  if (chord.ctrl && !press.ctrlKey) return false;
  if (chord.alt && !press.altKey) return false;
  if (chord.shift && !press.shiftKey) return false;
  if (anyModifiers) return true;
  if (!chord.mod && !chord.ctrl && (press.metaKey || press.ctrlKey)) return false;
  if (chord.ctrl && !chord.mod && press.metaKey) return false;
  if (chord.alt !== press.altKey) return false;
  if (chord.shift !== press.shiftKey) return false;
  return true;
}

/** Two chords that a single press cannot tell apart. */
export function sameChord(a: ParsedChord, b: ParsedChord): boolean {
  return (
    a.key === b.key &&
    a.mod === b.mod &&
    a.ctrl === b.ctrl &&
    a.alt === b.alt &&
    a.shift === b.shift
  );
}
