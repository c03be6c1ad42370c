import { describe, expect, it } from "vitest";

import type { ActivityItem } from "../types.ts";
import { isActiveHref, lightsHeading } from "./activeHref.ts";

const Icon = () => null;

describe("isActiveHref", () => {
  const cases: [string, string, boolean][] = [
    ["/", "/", true],
    ["/generate", "/", false],
    ["/generate", "/generate", true],
    ["/generate/runs/7", "/generate", true],
    ["/generated", "/generate", false],
    ["/gen", "/generate", false],
    ["/seed", "/generate", false],
    ["", "/", false],
  ];
  it.each(cases)("on %j, target %j is active: %s", (path, href, active) => {
    expect(isActiveHref(path, href)).toBe(active);
  });
});

describe("lightsHeading", () => {
  const item = (over: Partial<ActivityItem>): ActivityItem => ({
    id: "x",
    label: "X",
    href: "/x",
    icon: Icon,
    ...over,
  });
  const cases: [string, ActivityItem, string, boolean][] = [
    ["an enabled item below its target", item({}), "/x/y", true],
    ["a disabled item on its own target", item({ disabled: true }), "/x", true],
    ["a disabled item below its target", item({ disabled: true }), "/x/y", false],
    ["an active child", item({ href: "/a", children: [item({ href: "/b" })] }), "/b/c", true],
    ["nothing active", item({ children: [item({ href: "/b" })] }), "/c", false],
  ];
  it.each(cases)("%s", (_name, entry, path, lit) => {
    expect(lightsHeading(path, entry)).toBe(lit);
  });
});
