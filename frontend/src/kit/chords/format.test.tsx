import { render, screen } from "@testing-library/react";
import { renderToString } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { formatShortcutForPlatform, isApplePlatform } from "./format";
import { Kbd } from "./Kbd";

afterEach(() => {
  vi.restoreAllMocks();
});

describe("formatShortcutForPlatform", () => {
  const cases: [string, string, string][] = [
    // chord, elsewhere, Apple
    ["mod+K", "Ctrl K", "⌘ K"],
    ["cmd+shift+c", "Ctrl Shift C", "⌘ ⇧ C"],
    ["Command+Option+p", "Ctrl Alt P", "⌘ ⌥ P"],
    ["ctrl+alt+b", "Ctrl Alt B", "⌃ ⌥ B"],
    ["control+j", "Ctrl J", "⌃ J"],
    ["⌘⇧K", "Ctrl Shift K", "⌘ ⇧ K"],
    ["⌃⌥Delete", "Ctrl Alt Delete", "⌃ ⌥ Delete"],
    ["  mod +  /  ", "Ctrl /", "⌘ /"],
    ["mod Enter", "Ctrl Enter", "⌘ Enter"],
    ["shift+ArrowUp", "Shift ArrowUp", "⇧ ArrowUp"],
    ["⇧", "Shift", "⇧"],
    ["", "", ""],
  ];

  it.each(cases)("%j reads %j elsewhere and %j on Apple", (chord, elsewhere, apple) => {
    expect(formatShortcutForPlatform(chord, false)).toBe(elsewhere);
    expect(formatShortcutForPlatform(chord, true)).toBe(apple);
  });

  it.each([
    ["MacIntel", true],
    ["iPhone", true],
    ["iPad", true],
    ["iPod touch", true],
    ["Win32", false],
    ["Linux x86_64", false],
    ["", false],
  ])("platform %j is Apple: %s", (platform, apple) => {
    expect(isApplePlatform(platform)).toBe(apple);
  });
});

describe("Kbd", () => {
  it.each([
    ["MacIntel", "⌘ ⇧ C"],
    ["Win32", "Ctrl Shift C"],
  ])("on %j shows %j once mounted", (platform, shown) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    render(<Kbd chord="mod+shift+c" />);
    expect(screen.getByText(shown).tagName).toBe("KBD");
  });

  it("shows the raw chord before it has mounted", () => {
    expect(renderToString(<Kbd chord="mod+shift+c" />)).toContain(">mod+shift+c</kbd>");
  });
});
