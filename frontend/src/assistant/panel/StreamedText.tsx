import { memo } from "react";

import { cn } from "../../kit/cn.ts";

// A long answer drawn as one text would be laid out anew in full on every delta; drawn as
// blocks, only the growing last block is. Breaks fall where the text has a line break, so the
// blocks read as the one text; only a line of thousands of characters gets breaks of its own.

/** A block may end at a line break once it holds this many characters. */
export const BLOCK_CHARS = 1000;
/** A line this long without a break ends its block at the next space. */
export const LINE_CHARS = 2000;

/**
 * The text cut into blocks, each up to and including the line break (or space) that ends it.
 * A cut depends only on the text before it, so the blocks of a growing text stay as they were.
 */
export function textBlocks(text: string): string[] {
  const blocks: string[] = [];
  let start = 0;
  while (text.length - start > BLOCK_CHARS) {
    const newline = text.indexOf("\n", start + BLOCK_CHARS - 1);
    let end = newline >= 0 && newline < start + LINE_CHARS ? newline + 1 : -1;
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

const Block = memo(function Block({ text }: { text: string }) {
  return <span className="block">{text}</span>;
});

/** Text with its line breaks kept, as it streams in. */
export function StreamedText({ text, className }: { text: string; className?: string }) {
  return (
    // A word wider than the panel breaks inside it rather than pushing the panel sideways.
    <p className={cn("whitespace-pre-wrap wrap-anywhere", className)}>
      {textBlocks(text).map((block, index) => (
        // A block keeps its place and its text once a later one has begun.
        <Block key={index} text={block} />
      ))}
    </p>
  );
}
