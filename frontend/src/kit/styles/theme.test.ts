// @vitest-environment node
import { describe, expect, it } from "vitest";

import { compileSheet } from "./compileSheet";

const compiler = await compileSheet();

/** The body of the rule for one class in the compiled sheet, or null. */
function ruleFor(className: string): string | null {
  const css = compiler.build([className]);
  const selector = "." + className.replace(/[/.]/g, (c) => "\\" + c) + " {";
  const start = css.indexOf(selector);
  if (start < 0) return null;
  let depth = 0;
  for (let i = start + selector.length - 1; i < css.length; i++) {
    if (css[i] === "{") depth++;
    else if (css[i] === "}" && --depth === 0) {
      return css.slice(start + selector.length, i).replace(/\s+/g, " ");
    }
  }
  return null;
}

/** A shadow utility's layers, each colour overridable by a shadow colour class. */
function shadow(...layers: string[]): string {
  const withHook = layers.map((layer) =>
    layer.replace(/ (#[0-9a-f]+)$/, (_, colour: string) => ` var(--tw-shadow-color, ${colour})`),
  );
  return `--tw-shadow: ${withHook.join(", ")}`;
}

describe("utility names", () => {
  // Colours resolve the triple on the styled element itself, so accents apply there.
  it.each([
    ["bg-surface", "background-color: rgb(var(--surface-app))"],
    ["bg-surface-canvas", "background-color: rgb(var(--surface-canvas))"],
    ["bg-surface-panel", "background-color: rgb(var(--surface-panel))"],
    ["bg-surface-raised", "background-color: rgb(var(--surface-raised))"],
    ["bg-surface-elevated", "background-color: rgb(var(--surface-elevated))"],
    ["bg-surface-overlay", "background-color: rgb(var(--surface-overlay))"],
    ["bg-surface-input", "background-color: rgb(var(--surface-input))"],
    ["bg-surface-editor", "background-color: rgb(var(--surface-editor))"],
    ["border-border-subtle", "border-color: rgb(var(--border-subtle))"],
    ["border-border-default", "border-color: rgb(var(--border-default))"],
    ["border-border-strong", "border-color: rgb(var(--border-strong))"],
    ["border-border-focus", "border-color: rgb(var(--border-focus))"],
    ["text-text-primary", "color: rgb(var(--text-primary))"],
    ["text-text-secondary", "color: rgb(var(--text-secondary))"],
    ["text-text-tertiary", "color: rgb(var(--text-tertiary))"],
    ["text-text-inverse", "color: rgb(var(--text-inverse))"],
    ["bg-accent-brand", "background-color: rgb(var(--accent-brand))"],
    ["bg-accent-brand-hover", "background-color: rgb(var(--accent-brand-hover))"],
    ["text-accent-cyan", "color: rgb(var(--accent-cyan))"],
    ["text-accent-violet", "color: rgb(var(--accent-violet))"],
    ["bg-accent-current", "background-color: rgb(var(--shell-accent-current-rgb))"],
    ["bg-secondary", "background-color: rgb(var(--accent-mint))"],
    ["text-activity-accent", "color: rgb(var(--activity-accent))"],
    ["text-status-success", "color: rgb(var(--status-success))"],
    ["text-status-warning", "color: rgb(var(--status-warning))"],
    ["text-status-error", "color: rgb(var(--status-error))"],
    ["text-status-info", "color: rgb(var(--status-info))"],
    // The shell aliases and run-time variables read the variable itself.
    ["bg-shell-bg", "background-color: var(--shell-bg)"],
    ["bg-shell-panel", "background-color: var(--shell-panel)"],
    ["border-shell-border", "border-color: var(--shell-border)"],
    ["text-shell-fg", "color: var(--shell-fg)"],
    ["text-shell-muted", "color: var(--shell-muted)"],
    ["text-shell-accent", "color: var(--shell-accent)"],
    ["ring-shell-accent", "--tw-ring-color: var(--shell-accent)"],
    ["accent-shell-accent-current", "accent-color: var(--shell-accent-current)"],
    ["bg-shell-accent-soft", "background-color: var(--shell-accent-soft)"],
    ["bg-scrim", "background-color: var(--scrim)"],
    ["bg-row-bg", "background-color: var(--row-bg)"],
    ["bg-toggle-on", "background-color: var(--toggle-on, var(--shell-accent-current))"],
    [
      "bg-status-error/10",
      "background-color: color-mix(in oklab, rgb(var(--status-error)) 10%, transparent)",
    ],
    ["text-desktop-xs", "font-size: 11px; line-height: var(--tw-leading, 16px)"],
    ["text-desktop-sm", "font-size: 13px; line-height: var(--tw-leading, 20px)"],
    ["text-desktop-base", "font-size: 14px; line-height: var(--tw-leading, 22px)"],
    ["text-desktop-lg", "font-size: 16px; line-height: var(--tw-leading, 26px)"],
    ["text-desktop-xl", "font-size: 18px; line-height: var(--tw-leading, 28px)"],
    ["text-desktop-2xl", "font-size: 22px; line-height: var(--tw-leading, 32px)"],
    ["p-desktop-xs", "padding: 6px"],
    ["gap-desktop-sm", "gap: 12px"],
    ["px-desktop-md", "padding-inline: 20px"],
    ["mt-desktop-lg", "margin-top: 32px"],
    ["shadow-console-sm", shadow("inset 0 1px 0 #ffffff14", "0 1px 2px #0006", "0 4px 12px #0003")],
    [
      "shadow-console-md",
      shadow("inset 0 1px 0 #ffffff1a", "0 4px 8px #0000004d", "0 12px 28px #0000003d"),
    ],
    [
      "shadow-console-lg",
      shadow("inset 0 1px 0 #ffffff1f", "0 8px 16px #00000057", "0 24px 48px #00000047"),
    ],
    ["h-row-dense", "height: var(--row-dense)"],
    ["h-row-default", "height: var(--row-default)"],
    ["h-row-comfortable", "height: var(--row-comfortable)"],
    ["max-h-select-content", "max-height: var(--radix-select-content-available-height)"],
    ["rounded-data", "border-radius: var(--ah-radius-data)"],
    ["rounded-control", "border-radius: var(--ah-radius-control)"],
    ["rounded-surface", "border-radius: var(--ah-radius-surface)"],
    ["rounded-modal", "border-radius: var(--ah-radius-modal)"],
    ["z-sticky", "z-index: var(--z-sticky)"],
    ["z-dropdown", "z-index: var(--z-dropdown)"],
    ["z-overlay", "z-index: var(--z-overlay)"],
    ["z-modal", "z-index: var(--z-modal)"],
    ["z-toast", "z-index: var(--z-toast)"],
    ["z-tooltip", "z-index: var(--z-tooltip)"],
    ["duration-fast", "transition-duration: var(--duration-fast)"],
    ["duration-normal", "transition-duration: var(--duration-normal)"],
    ["duration-slow", "transition-duration: var(--duration-slow)"],
    ["ease-default", "transition-timing-function: var(--ease-default)"],
    ["ease-out", "transition-timing-function: var(--ease-out)"],
    ["ease-spring", "transition-timing-function: var(--ease-spring)"],
    ["font-ui", "font-weight: var(--font-weight-ui)"],
    ["font-emphasis", "font-weight: var(--font-weight-emphasis)"],
    ["font-sans", "font-family: var(--console-font-sans)"],
    ["font-mono", "font-family: var(--console-font-mono)"],
    ["animate-slide-in", "animation: slide-in 0.2s ease-out"],
    ["animate-ping-few", "animation: ping-few 1s cubic-bezier(0, 0, 0.2, 1) 3 forwards"],
    ["animate-coach-mark-in", "animation: coach-mark-in 0.2s var(--ease-out) both"],
    ["animate-coach-mark-out", "animation: coach-mark-out 0.16s var(--ease-default) forwards"],
    ["transition", "transition-timing-function: var(--tw-ease, cubic-bezier(0.4, 0, 0.2, 1))"],
    ["transition", "transition-duration: var(--tw-duration, 0.15s)"],
  ])("%s gives %s", (className, declaration) => {
    expect(ruleFor(className)).toContain(declaration);
  });

  it("emits the animations' keyframes with them", () => {
    const css = compiler.build(["animate-slide-in", "animate-coach-mark-out"]);
    expect(css).toMatch(/@keyframes slide-in \{\s*from \{\s*opacity: 0;\s*transform: translateY/);
    expect(css).toMatch(
      /@keyframes coach-mark-out \{[\s\S]*to \{\s*opacity: 0;\s*transform: scale\(0.98\)/,
    );
  });

  it("plays the brief ping only where motion is welcome, and ends it faded out", () => {
    const css = compiler.build(["motion-safe:animate-ping-few"]);
    expect(css).toMatch(/@media \(prefers-reduced-motion: no-preference\)[\s\S]*ping-few/);
    expect(css).toMatch(/@keyframes ping-few \{\s*75%,\s*100% \{\s*opacity: 0;/);
  });

  it("keeps the triples out of the type scale", () => {
    // --text-primary is a colour triple, not a font size: text-primary must not become one.
    expect(ruleFor("text-primary")).toBeNull();
    expect(ruleFor("text-secondary")).toContain("color: rgb(var(--accent-mint))");
  });
});

describe("text classes", () => {
  it.each([
    ["ah-text-caption", ["font-size: 11px", "line-height: 16px", "letter-spacing: 0.02em"]],
    ["ah-text-body", ["font-size: 13px", "line-height: 20px"]],
    ["ah-text-body-lg", ["font-size: 14px", "line-height: 22px"]],
    ["ah-text-title", ["16px", "24px", "font-weight: 600", "-0.005em", '"opsz" 18']],
    ["ah-text-display", ["22px", "30px", "font-weight: 600", "-0.02em", '"opsz" 22']],
    ["ah-text-eyebrow", ["11px", "600", "uppercase", "0.16em", "rgb(var(--text-tertiary))"]],
    ["ah-num", ["tabular-nums lining-nums slashed-zero"]],
    ["ah-text-desktop-xs", ["font: var(--ah-font-desktop-xs) var(--console-font-sans)"]],
    ["ah-text-desktop-base", ["var(--ah-font-desktop-base)", "font-weight: inherit"]],
    ["ah-text-desktop-lg", ["var(--ah-font-desktop-lg)", "font-weight: 500"]],
    ["ah-text-desktop-2xl", ["var(--ah-font-desktop-2xl)", "font-weight: 600"]],
  ])("%s", (className, parts) => {
    const css = compiler.build([]);
    const at = css.indexOf(`.${className} {`);
    expect(at).toBeGreaterThan(-1);
    const body = css.slice(at, css.indexOf("}", at));
    for (const part of parts) expect(body).toContain(part);
  });
});
