import { describe, expect, it } from "vitest";
import { titleFromMessage } from "./title.ts";

describe("titleFromMessage", () => {
  const exactly48 = "a".repeat(48);
  const cases: [string, string, string][] = [
    ["48 characters stay whole", exactly48, exactly48],
    ["49 characters are cut to 47 and an ellipsis", "b".repeat(49), `${"b".repeat(47)}…`],
    ["blanks and line breaks collapse", "  seed the\n  \t staging   db  ", "seed the staging db"],
    ["collapsing happens before the cut", `${"c ".repeat(24)}  `, "c ".repeat(24).trim()],
    // Characters are code points: an emoji is one, and a cut never halves it.
    [
      "48 characters with emoji stay whole",
      `${"d".repeat(40)}${"😀".repeat(8)}`,
      `${"d".repeat(40)}${"😀".repeat(8)}`,
    ],
    ["an emoji at the cut stays whole", `${"e".repeat(46)}😀😀😀`, `${"e".repeat(46)}😀…`],
  ];
  it.each(cases)("%s", (_name, text, title) => {
    expect(titleFromMessage(text)).toBe(title);
  });
});
