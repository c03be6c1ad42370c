import {
  memo,
  startTransition,
  useEffect,
  useMemo,
  useRef,
  useState,
  type CSSProperties,
} from "react";

import { cn } from "../../kit/cn.ts";
import { afterNextFrame } from "../transport/pace.ts";
import { nextBlocks, type TextBlocks } from "./textBlocks.ts";

// An ended block out of view is neither laid out nor painted, so a long answer costs what the
// view shows; it stays selectable and is found by a search. Until it has been drawn once it
// stands in at about the height of its lines.
const CHARS_PER_LINE = 50;

function linesOf(chars: number): string {
  return `${Math.max(1, Math.ceil(chars / CHARS_PER_LINE))}lh`;
}

function skippedOutOfView(chars: number): CSSProperties {
  return { contentVisibility: "auto", containIntrinsicSize: `auto ${linesOf(chars)}` };
}

const Block = memo(function Block({ text, ended }: { text: string; ended?: boolean }) {
  return (
    <span className="block" style={ended ? skippedOutOfView(text.length) : undefined}>
      {text}
    </span>
  );
});

// A group of ended blocks never changes once full, so it is compared once, not block by block.
// Out of view it is skipped whole: a change to the open block lays out the groups, not every
// block before it.
const Group = memo(function Group({ blocks }: { blocks: readonly string[] }) {
  const chars = blocks.reduce((sum, block) => sum + block.length, 0);
  return (
    <span className="block" style={skippedOutOfView(chars)}>
      {blocks.map((block, index) => (
        <Block key={index} text={block} ended />
      ))}
    </span>
  );
});

/** The blocks of a text that grows between renders, cut only where it grew. */
function useTextBlocks(text: string): TextBlocks {
  const last = useRef<TextBlocks | null>(null);
  const blocks = useMemo(() => nextBlocks(last.current, text), [text]);
  last.current = blocks;
  return blocks;
}

/** A long text is first drawn with this many of its newest groups of blocks. */
export const FIRST_GROUPS = 1;

/**
 * The first of the groups drawn: at first only the newest of a long text, then one earlier
 * group each frame, so that no frame draws more than a group.
 */
function useFirstDrawn(groups: number): number {
  const [first, setFirst] = useState(() => Math.max(0, groups - FIRST_GROUPS));
  useEffect(() => {
    if (first === 0) return;
    let mounted = true;
    void afterNextFrame().then(() => {
      if (mounted) startTransition(() => setFirst((at) => Math.max(0, at - 1)));
    });
    return () => {
      mounted = false;
    };
  }, [first]);
  return Math.min(first, groups);
}

/** Text with its line breaks kept, as it streams in. */
export function StreamedText({ text, className }: { text: string; className?: string }) {
  const { groups, open } = useTextBlocks(text);
  const first = useFirstDrawn(groups.length);
  // The groups not drawn yet hold their place, so the text drawn does not move.
  const waiting = useMemo(
    () =>
      groups
        .slice(0, first)
        .reduce((sum, group) => group.reduce((chars, block) => chars + block.length, sum), 0),
    [groups, first],
  );
  return (
    // A word wider than the panel breaks inside it rather than pushing the panel sideways.
    <p className={cn("whitespace-pre-wrap wrap-anywhere", className)}>
      {waiting > 0 ? (
        <span aria-hidden className="block" style={{ height: linesOf(waiting) }} />
      ) : null}
      {groups.map((group, index) =>
        // A group keeps its place and its blocks once a later one has begun.
        index < first ? null : <Group key={index} blocks={group} />,
      )}
      <Block text={open} />
    </p>
  );
}
