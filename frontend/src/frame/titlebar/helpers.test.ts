import { describe, expect, it } from "vitest";

import type { UserInfo } from "../types";
import { breadcrumbFromPath } from "./breadcrumbPath";
import { profileInitials } from "./initials";
import { menuMove } from "./MenuPopover";
import { productForAccent } from "./ProductMark";

describe("profileInitials", () => {
  it.each<[string, UserInfo | undefined, string]>([
    ["no user", undefined, "?"],
    ["an empty user", {}, "?"],
    ["blank name and email", { name: "   ", email: " " }, "?"],
    ["two words with extra spaces", { name: "  ada   lovelace  " }, "AL"],
    ["three words: the first two", { name: "grace brewster hopper" }, "GB"],
    ["one word", { name: "linus" }, "L"],
    ["email only", { email: "zoe@example.org" }, "Z"],
    ["blank name falls back to email", { name: "  ", email: "bob@example.org" }, "B"],
    ["name wins over email", { name: "Ann", email: "zed@example.org" }, "A"],
  ])("%s", (_case, user, expected) => {
    expect(profileInitials(user)).toBe(expected);
  });
});

describe("breadcrumbFromPath", () => {
  it.each([
    ["/", []],
    ["", []],
    ["/seed-database", [{ href: "/seed-database", label: "Seed Database" }]],
    [
      "/generate/run-42",
      [
        { href: "/generate", label: "Generate" },
        { href: "/generate/run-42", label: "Run 42" },
      ],
    ],
    ["//a--b//", [{ href: "/a--b", label: "A B" }]],
    [
      "/learn/mixedCase-x",
      [
        { href: "/learn", label: "Learn" },
        { href: "/learn/mixedCase-x", label: "MixedCase X" },
      ],
    ],
  ])("%j", (path, expected) => {
    expect(breadcrumbFromPath(path)).toEqual(expected);
  });
});

describe("productForAccent", () => {
  it.each([
    ["mint", "corvane"],
    ["amber", "tessilo"],
    ["citron", "quibrel"],
    ["teal", undefined],
    ["toString", undefined],
  ])("%s → %s", (accent, product) => {
    expect(productForAccent(accent)).toBe(product);
  });
});

describe("menuMove", () => {
  it.each<[string, number, number, number | undefined]>([
    ["ArrowDown", 0, 3, 1],
    ["ArrowDown", 2, 3, 0],
    ["ArrowUp", 0, 3, 2],
    ["ArrowUp", 1, 3, 0],
    ["Home", 2, 3, 0],
    ["End", 0, 3, 2],
    ["ArrowDown", -1, 3, 0],
    ["ArrowDown", 0, 1, 0],
    ["Enter", 1, 3, undefined],
    ["toString", 1, 3, undefined],
    ["ArrowDown", -1, 0, undefined],
  ])("%s from %i of %i → %s", (key, at, count, expected) => {
    expect(menuMove(key, at, count)).toBe(expected);
  });
});
