// @vitest-environment node
import { describe, expect, it } from "vitest";

interface NodeFs {
  readdirSync(path: URL, options: { recursive: true }): string[];
  readFileSync(path: URL, encoding: "utf8"): string;
}

const SRC = new URL("../", import.meta.url);

/*
 * A class whose arbitrary value is nothing but a custom property: in brackets, with or without
 * a type hint or a fallback, or in the short form in parentheses (samples below). Values that
 * compute with a token, such as an inset shadow or a max(), pass.
 */
const TOKEN_CLASS =
  /[^\s"'`]*?[\w\]]-(?:\[(?:[a-z][a-z-]*:)?var\(--[\w-]+(?:,[^\]\s]*)?\)\]|\((?:[a-z][a-z-]*:)?--[\w-]+\))/g;

/** The arbitrary token classes in a source text, each as "line: class". */
function tokenClasses(source: string): string[] {
  return source
    .split("\n")
    .flatMap((line, at) => (line.match(TOKEN_CLASS) ?? []).map((match) => `${at + 1}: ${match}`));
}

function bracket(sample: string): string {
  return sample.replace(/[⟦⟧⦅⦆]/g, (c) => ({ "⟦": "[", "⟧": "]", "⦅": "(", "⦆": ")" })[c] ?? c);
}

async function sources(): Promise<Array<[string, string]>> {
  const fsModule = "node:fs";
  const fs = (await import(/* @vite-ignore */ fsModule)) as NodeFs;
  return fs
    .readdirSync(SRC, { recursive: true })
    .filter((file) => /\.(tsx?|css)$/.test(file))
    .map((file) => [file, fs.readFileSync(new URL(file, SRC), "utf8")]);
}

describe("design tokens in class names", () => {
  // The samples write a value's brackets as ⟦ ⟧ and ⦅ ⦆ so that the style build, which reads
  // this file too, does not take them for classes.
  it.each([
    ['className="p-2 rounded-⟦var(--ah-radius-data)⟧"', ["rounded-⟦var(--ah-radius-data)⟧"]],
    ["`border-⟦color:var(--shell-border)⟧ ${x}`", ["border-⟦color:var(--shell-border)⟧"]],
    [
      '"hover:shadow-⟦var(--shadow-console-md)⟧ !z-⟦var(--z-modal)⟧"',
      ["hover:shadow-⟦var(--shadow-console-md)⟧", "!z-⟦var(--z-modal)⟧"],
    ],
    [
      '"data-[state=on]:bg-⟦var(--toggle-on,var(--accent))⟧"',
      ["data-[state=on]:bg-⟦var(--toggle-on,var(--accent))⟧"],
    ],
    [
      '"focus-visible:ring-offset-⟦var(--shell-bg)⟧"',
      ["focus-visible:ring-offset-⟦var(--shell-bg)⟧"],
    ],
    [
      '"bg-⦅--shell-panel⦆ text-⦅color:--shell-fg⦆"',
      ["bg-⦅--shell-panel⦆", "text-⦅color:--shell-fg⦆"],
    ],
  ])("finds the token classes in %s", (source, classes) => {
    expect(tokenClasses(bracket(source))).toEqual(classes.map((c) => `1: ${bracket(c)}`));
  });

  it.each([
    '"rounded-data bg-shell-panel text-shell-accent-current"',
    '"shadow-[inset_0_-1px_0_var(--shell-border)]"',
    '"min-w-[max(8rem,var(--radix-select-trigger-width))]"',
    '"[--row-bg:var(--shell-accent-soft)] hover:[--row-bg:rgb(var(--surface-overlay))]"',
    "border-radius: var(--ah-radius-data);",
    'style={{ outline: "2px solid var(--shell-accent-current)" }}',
  ])("lets %s pass", (source) => {
    expect(tokenClasses(source)).toEqual([]);
  });

  it("are read through the theme's named utilities everywhere in the sources", async () => {
    const all = await sources();
    expect(all.some(([file]) => file === "kit/Button.tsx")).toBe(true);
    const found = all.flatMap(([file, text]) => tokenClasses(text).map((at) => `${file}:${at}`));
    expect(found).toEqual([]);
  });
});
