import {
  lastJsonPairEnd,
  withoutCredentials,
  withoutOtherCredentials,
  withoutPairValues,
} from "./credentialText.ts";

// A long answer that grows as it streams is redacted again at each write. Its text up to a safe
// cut stays as it was redacted; only what follows the cut is redacted again, so a write costs
// what the answer grew by. A cut is safe where no credential pattern can reach across it,
// whatever text comes after: after a blank, with no "key=" pair, quoted pair or value open
// across it, and with enough text after it to settle how the patterns meet it.

/** Below this many characters a text is simply redacted whole. */
export const GROWING_TEXT_CHARS = 16_384;
/** A cut is looked for at least this many characters before the text's end. */
const SETTLING_CHARS = 256;
// After the cut: a word, then a blank, then more. A key before the cut cannot meet a "=" later.
const SETTLED = /^\s*\S*\s+\S/;

/** Where `tail` may be cut, with its redacted text up to there; undefined where it may not. */
function safeCut(tail: string): { at: number; redacted: string } | undefined {
  const limit = tail.length - SETTLING_CHARS;
  if (limit <= 0) return undefined;
  const at = Math.max(tail.lastIndexOf(" ", limit), tail.lastIndexOf("\n", limit)) + 1;
  if (at <= 0 || !SETTLED.test(tail.slice(at, at + SETTLING_CHARS))) return undefined;
  // A key just after the cut would read as listed after a ";" before it.
  let back = at - 1;
  while (back >= 0 && (tail[back] === " " || tail[back] === "\t")) back -= 1;
  if (tail[back] === ";") return undefined;
  let across = false;
  withoutPairValues(tail, ({ index, from, value }) => {
    if (index >= at - 1) return;
    if (from >= at || (value !== undefined && (value.end >= at || value.open))) across = true;
  });
  if (across) return undefined;
  const pairsOut = withoutPairValues(tail.slice(0, at));
  // A quote after the last quoted pair could open one that reaches across the cut.
  if (pairsOut.indexOf('"', lastJsonPairEnd(pairsOut)) >= 0) return undefined;
  return { at, redacted: withoutOtherCredentials(pairsOut) };
}

export interface GrowingRedaction {
  /** The text redacted as `withoutCredentials` does, from its last safe cut on. */
  redact: (id: string, text: string) => string;
}

/** Keeps the redacted head of the last long text it was given, by that text's id. */
export function createGrowingRedaction(): GrowingRedaction {
  let head: { id: string; raw: string; redacted: string } | undefined;
  return {
    redact: (id, text) => {
      if (text.length < GROWING_TEXT_CHARS) return withoutCredentials(text);
      const kept =
        head !== undefined &&
        head.id === id &&
        text.length >= head.raw.length &&
        text.slice(0, head.raw.length) === head.raw
          ? head
          : { id, raw: "", redacted: "" };
      const tail = text.slice(kept.raw.length);
      const cut = safeCut(tail);
      if (cut === undefined) {
        head = kept;
        return kept.redacted + withoutCredentials(tail);
      }
      head = {
        id,
        raw: text.slice(0, kept.raw.length + cut.at),
        redacted: kept.redacted + cut.redacted,
      };
      return head.redacted + withoutCredentials(tail.slice(cut.at));
    },
  };
}
