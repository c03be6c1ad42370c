import { describe, expect, it } from "vitest";
import {
  BLOCK_CHARS,
  GROUP_BLOCKS,
  LINE_CHARS,
  nextBlocks,
  textBlocks,
  type TextBlocks,
} from "./textBlocks.ts";

const words = (n: number) => "word ".repeat(Math.ceil(n / 5)).slice(0, n);

describe("textBlocks", () => {
  it.each<[string, string, number[]]>([
    ["a short answer", "Done.\n\nSeeded 3 tables.", [23]],
    [
      "lines, cut at the first break past the block size",
      `${"a".repeat(BLOCK_CHARS - 10)}\n${"b".repeat(20)}\n${"c".repeat(30)}`,
      [BLOCK_CHARS + 12, 30],
    ],
    [
      "one long line, cut after the line size at a space",
      words(LINE_CHARS + 500),
      [LINE_CHARS + 5, 495],
    ],
    ["one long word, not cut", "x".repeat(3 * LINE_CHARS), [3 * LINE_CHARS]],
  ])("%s", (_name, text, lengths) => {
    const blocks = textBlocks(text);
    expect(blocks.map((block) => block.length)).toEqual(lengths);
    expect(blocks.join("")).toBe(text);
  });

  it("keeps the blocks of a growing text as they were", () => {
    const text = Array.from({ length: 60 }, (_, i) => words(97 + i * 13)).join("\n");
    let before: string[] = [];
    for (let length = 0; length <= text.length; length += 37) {
      const blocks = textBlocks(text.slice(0, length));
      expect(blocks.slice(0, before.length - 1)).toEqual(before.slice(0, -1));
      before = blocks;
    }
    expect(before.length).toBeGreaterThan(3);
  });
});

describe("nextBlocks", () => {
  const piece = "Rows of patients and encounters.\n";

  /** Streams `pieces` pieces; answers the last blocks and the characters cut on the way. */
  function stream(pieces: number, start: string = "") {
    let text = start;
    let blocks: TextBlocks | null = null;
    let cut = 0;
    for (let n = 0; n < pieces; n++) {
      text += piece;
      cut += text.length - (blocks?.ended ?? 0);
      blocks = nextBlocks(blocks, text);
    }
    return { text, blocks: blocks as TextBlocks, cut };
  }

  const flat = (blocks: TextBlocks) => [...blocks.groups.flat(), blocks.open];

  it("cuts what the text grew by, not the whole text again", () => {
    // Enough pieces for more than one full group; each call still reads the whole text.
    const short = stream(600);
    const long = stream(2400);
    // Four times the pieces, about four times the work (a quadratic cut would be sixteen).
    expect(long.cut).toBeLessThan(short.cut * 4.5);
    expect(flat(long.blocks)).toEqual(textBlocks(long.text));
    expect(long.blocks.groups.slice(0, -1).every((g) => g.length === GROUP_BLOCKS)).toBe(true);
  });

  it("keeps full groups as they were while the text grows", () => {
    const { text, blocks } = stream(4000);
    const next = nextBlocks(blocks, text + "x".repeat(3 * BLOCK_CHARS) + "\n");
    blocks.groups.slice(0, -1).forEach((group, index) => expect(next.groups[index]).toBe(group));
    expect(nextBlocks(next, next.text)).toBe(next);
  });

  it.each<[string, (text: string) => string]>([
    ["a text replaced by another", (text) => "Done.\n" + text],
    ["a text cut shorter", (text) => text.slice(0, BLOCK_CHARS / 2)],
    ["a text changed inside its ended blocks", (text) => "X" + text.slice(1)],
  ])("cuts %s anew", (_name, change) => {
    const { text, blocks } = stream(500);
    const other = change(text);
    expect(flat(nextBlocks(blocks, other))).toEqual(textBlocks(other));
  });
});
