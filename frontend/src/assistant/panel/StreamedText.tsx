import { memo, useMemo, useRef } from "react";

import { cn } from "../../kit/cn.ts";
import { nextBlocks, type TextBlocks } from "./textBlocks.ts";

const Block = memo(function Block({ text, ended }: { text: string; ended?: boolean }) {
  // An ended block out of view is neither laid out nor painted, so a long answer costs what
  // the view shows; its size is kept once it has been drawn. It stays selectable and found.
  return (
    <span
      className={cn(
        "block",
        ended && "[contain-intrinsic-size:auto_24lh] [content-visibility:auto]",
      )}
    >
      {text}
    </span>
  );
});

// A group of ended blocks never changes once full, so it is compared once, not block by block.
const Group = memo(function Group({ blocks }: { blocks: readonly string[] }) {
  return blocks.map((block, index) => <Block key={index} text={block} ended />);
});

/** The blocks of a text that grows between renders, cut only where it grew. */
function useTextBlocks(text: string): TextBlocks {
  const last = useRef<TextBlocks | null>(null);
  const blocks = useMemo(() => nextBlocks(last.current, text), [text]);
  last.current = blocks;
  return blocks;
}

/** Text with its line breaks kept, as it streams in. */
export function StreamedText({ text, className }: { text: string; className?: string }) {
  const { groups, open } = useTextBlocks(text);
  return (
    // A word wider than the panel breaks inside it rather than pushing the panel sideways.
    <p className={cn("whitespace-pre-wrap wrap-anywhere", className)}>
      {groups.map((group, index) => (
        // A group keeps its place and its blocks once a later one has begun.
        <Group key={index} blocks={group} />
      ))}
      <Block text={open} />
    </p>
  );
}
