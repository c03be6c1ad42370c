import { describe, expect, it } from "vitest";

import { cn, joinClasses } from "./cn";

describe("cn", () => {
  it("keeps the last of each conflicting group, the design system's groups included", () => {
    expect(cn("px-2 text-xs", "px-4 text-desktop-sm")).toBe("px-4 text-desktop-sm");
    expect(cn("ah-gradient-wing", "ah-gradient-cta")).toBe("ah-gradient-cta");
    expect(cn("text-desktop-lg", "text-sm")).toBe("text-sm");
    const pairs = [
      ["rounded-md", "rounded-data"],
      ["shadow-sm", "shadow-console-md"],
      ["z-10", "z-modal"],
      ["duration-150", "duration-fast"],
      ["ease-in", "ease-spring"],
      ["p-2", "p-desktop-md"],
      ["h-8", "h-row-dense"],
      ["max-h-60", "max-h-select-content"],
      ["border-transparent", "border-shell-border"],
      ["text-text-primary", "text-shell-accent-current"],
      ["bg-surface-panel", "bg-toggle-on"],
    ];
    for (const [first, last] of pairs) expect(cn(first, last)).toBe(last);
    expect(cn("shadow-console-md", "text-status-error")).toBe(
      "shadow-console-md text-status-error",
    );
    expect(cn("text-desktop-sm border", "text-shell-fg border-shell-border")).toBe(
      "text-desktop-sm border text-shell-fg border-shell-border",
    );
  });

  it("skips false, null and empty parts and includes object keys whose value is true", () => {
    expect(cn("a", false, null, undefined, "", ["b", { c: true, d: false }])).toBe("a b c");
    expect(joinClasses("px-2", "px-4")).toBe("px-2 px-4");
  });
});
