import { describe, expect, it } from "vitest";
import { BLOCK_CHARS, LINE_CHARS, textBlocks } from "./StreamedText.tsx";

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
