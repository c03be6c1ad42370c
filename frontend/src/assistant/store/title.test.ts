import { describe, expect, it } from "vitest";
import { titleFromMessage } from "./title.ts";

describe("titleFromMessage", () => {
  const exactly48 = "a".repeat(48);
  const cases: [string, string, string][] = [
    ["48 characters stay whole", exactly48, exactly48],
    ["49 characters are cut to 47 and an ellipsis", "b".repeat(49), `${"b".repeat(47)}…`],
    ["blanks and line breaks collapse", "  seed the\n  \t staging   db  ", "seed the staging db"],
    ["collapsing happens before the cut", `${"c ".repeat(24)}  `, "c ".repeat(24).trim()],
  ];
  it.each(cases)("%s", (_name, text, title) => {
    expect(titleFromMessage(text)).toBe(title);
  });
});
