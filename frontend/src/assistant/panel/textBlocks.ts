// A long answer drawn as one text would be laid out anew in full on every delta; drawn as
// blocks, only the growing last block is. Breaks fall where the text has a line break, so the
// blocks read as the one text; only a line of thousands of characters gets breaks of its own.

/** A block may end at a line break once it holds this many characters. */
export const BLOCK_CHARS = 1000;
/** A line this long without a break ends its block at the next space. */
export const LINE_CHARS = 2000;
/** Ended blocks are kept in groups of this many, so a render compares groups, not blocks. */
export const GROUP_BLOCKS = 64;

/**
 * The text cut into blocks, each up to and including the line break (or space) that ends it.
 * A cut depends only on the text before it, so the blocks of a growing text stay as they were.
 */
export function textBlocks(text: string): string[] {
  const blocks: string[] = [];
  let start = 0;
  while (text.length - start > BLOCK_CHARS) {
    // Looked for only up to the line size: a text without breaks is not searched to its end
    // once per block.
    const from = start + BLOCK_CHARS - 1;
    const newline = text.slice(from, start + LINE_CHARS).indexOf("\n");
    let end = newline >= 0 ? from + newline + 1 : -1;
    if (end < 0 && text.length >= start + LINE_CHARS) {
      const space = text.indexOf(" ", start + LINE_CHARS);
      end = space >= 0 ? space + 1 : -1;
    }
    if (end < 0 || end >= text.length) break;
    blocks.push(text.slice(start, end));
    start = end;
  }
  blocks.push(text.slice(start));
  return blocks;
}

/** The blocks of a text: the ended ones in groups, and the last one, still open. */
export interface TextBlocks {
  text: string;
  /** Full groups never change; only the last group takes new blocks. */
  groups: readonly (readonly string[])[];
  /** The length of the text the ended blocks hold. */
  ended: number;
  open: string;
}

const NONE: TextBlocks = { text: "", groups: [], ended: 0, open: "" };

// A slice would keep the whole text it was cut from alive, and a block outlives many texts.
function copied(block: string): string {
  return (block + " ").slice(0, -1);
}

/**
 * The blocks of `text`, made from those of an earlier text: when `text` goes on from what the
 * earlier ended blocks hold, only the rest is cut, so a growing text costs what it grew by.
 */
export function nextBlocks(previous: TextBlocks | null, text: string): TextBlocks {
  if (previous !== null && previous.text === text) return previous;
  const base =
    previous !== null &&
    text.length >= previous.ended &&
    // Compared as equal texts: far faster in the engines than startsWith on a long text.
    text.slice(0, previous.ended) === previous.text.slice(0, previous.ended)
      ? previous
      : NONE;
  const cut = textBlocks(text.slice(base.ended));
  const open = cut.pop() ?? "";
  if (cut.length === 0) return { text, groups: base.groups, ended: base.ended, open };
  const groups = base.groups.slice();
  const tail = groups.at(-1);
  const last = tail !== undefined && tail.length < GROUP_BLOCKS ? [...tail] : [];
  if (last.length > 0) groups.pop();
  let group = last;
  let ended = base.ended;
  for (const block of cut) {
    if (group.length === GROUP_BLOCKS) {
      groups.push(group);
      group = [];
    }
    group.push(copied(block));
    ended += block.length;
  }
  groups.push(group);
  return { text, groups, ended, open };
}
