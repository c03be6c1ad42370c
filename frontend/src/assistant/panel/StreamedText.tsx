import {
  memo,
  startTransition,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";

import { cn } from "../../kit/cn.ts";
import { afterNextFrame } from "../transport/pace.ts";
import { GROUP_BLOCKS, nextBlocks, type TextBlocks } from "./textBlocks.ts";

const Block = memo(function Block({ text }: { text: string }) {
  return <span className="block">{text}</span>;
});

// A group of ended blocks never changes once full, so it is compared once, not block by block.
// Only its blocks from `from` to before `to` are drawn yet.
const Group = memo(function Group({
  blocks,
  from,
  to,
}: {
  blocks: readonly string[];
  from: number;
  to: number;
}) {
  return blocks.map((block, index) =>
    index < from || index >= to ? null : <Block key={index} text={block} />,
  );
});

/** The blocks of a text that grows between renders, cut only where it grew. */
function useTextBlocks(text: string): TextBlocks {
  const last = useRef<TextBlocks | null>(null);
  const blocks = useMemo(() => nextBlocks(last.current, text), [text]);
  last.current = blocks;
  return blocks;
}

/**
 * A frame lays out at most this many more ended blocks: a long text met whole (a stored answer)
 * is drawn from its newest blocks back, a few a frame, and one that grows faster than it can be
 * laid out is drawn a few blocks a frame behind, its open block once it has caught up.
 */
export const BLOCKS_PER_FRAME = 4;

/** The ended blocks drawn, from `first` to before `last`, growing a few blocks a frame. */
function useDrawnBlocks(ended: number): { first: number; last: number } {
  const [first, setFirst] = useState(() => Math.max(0, ended - BLOCKS_PER_FRAME));
  const [, setFrame] = useState(0);
  const drawnLast = useRef(ended);
  const last = Math.min(ended, drawnLast.current + BLOCKS_PER_FRAME);
  useLayoutEffect(() => {
    drawnLast.current = last;
  });
  const behind = last < ended;
  useEffect(() => {
    if (!behind && first === 0) return;
    let mounted = true;
    void afterNextFrame().then(() => {
      if (!mounted) return;
      startTransition(() => {
        if (behind) setFrame((frame) => frame + 1);
        else setFirst((at) => Math.max(0, at - BLOCKS_PER_FRAME));
      });
    });
    return () => {
      mounted = false;
    };
  }, [behind, first, last]);
  return { first: Math.min(first, last), last };
}

// The text not drawn yet holds about its place, so the text drawn below it moves little.
const CHARS_PER_LINE = 50;

function charsBefore(groups: readonly (readonly string[])[], first: number): number {
  let chars = 0;
  for (let index = 0; index < first; index += 1) {
    chars += groups[Math.floor(index / GROUP_BLOCKS)]![index % GROUP_BLOCKS]!.length;
  }
  return chars;
}

/** Text with its line breaks kept, as it streams in. */
export function StreamedText({ text, className }: { text: string; className?: string }) {
  const { groups, open } = useTextBlocks(text);
  const ended = groups.reduce((count, group) => count + group.length, 0);
  const { first, last } = useDrawnBlocks(ended);
  const waiting = useMemo(() => charsBefore(groups, first), [groups, first]);
  return (
    // A word wider than the panel breaks inside it rather than pushing the panel sideways.
    <p className={cn("whitespace-pre-wrap wrap-anywhere", className)}>
      {waiting > 0 ? (
        <span
          aria-hidden
          className="block"
          style={{ height: `${Math.ceil(waiting / CHARS_PER_LINE)}lh` }}
        />
      ) : null}
      {groups.map((group, index) => {
        const from = first - index * GROUP_BLOCKS;
        const to = last - index * GROUP_BLOCKS;
        // A group keeps its place and its blocks once a later one has begun.
        return from >= group.length || to <= 0 ? null : (
          <Group key={index} blocks={group} from={Math.max(0, from)} to={to} />
        );
      })}
      {last === ended ? <Block text={open} /> : null}
    </p>
  );
}
