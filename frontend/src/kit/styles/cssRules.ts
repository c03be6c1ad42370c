// Reads style sheet source for the style tests: rules with their declarations, and the custom
// properties an element ends up with under simple selectors (:root, [attr], [attr="v"] and
// descendant combinators).

interface NodeFs {
  readFileSync(path: URL, encoding: "utf8"): string;
}

const here = import.meta.url;

/**
 * The source of a sheet, by path relative to this folder. The test runner empties CSS
 * imports, so the file is read from disk (tests run in Node).
 */
export async function readSheet(path: string): Promise<string> {
  const fsModule = "node:fs";
  const fs = (await import(/* @vite-ignore */ fsModule)) as NodeFs;
  return fs.readFileSync(new URL(path, here), "utf8");
}

export interface CssRule {
  prelude: string;
  /** Preludes of the enclosing blocks, outermost first. */
  context: string[];
  declarations: Array<[string, string]>;
  index: number;
}

function skipString(source: string, start: number): number {
  const quote = source[start];
  let i = start + 1;
  while (i < source.length && source[i] !== quote) i += source[i] === "\\" ? 2 : 1;
  return i;
}

function closingBrace(source: string, open: number): number {
  let depth = 0;
  for (let i = open; i < source.length; i++) {
    const c = source[i];
    if (c === '"' || c === "'") i = skipString(source, i);
    else if (c === "{") depth++;
    else if (c === "}" && --depth === 0) return i;
  }
  throw new Error("unbalanced braces");
}

function pushDeclaration(text: string, into: Array<[string, string]>): void {
  const colon = text.indexOf(":");
  if (colon < 0 || text.trim().startsWith("@")) return;
  into.push([
    text.slice(0, colon).trim(),
    text
      .slice(colon + 1)
      .trim()
      .replace(/\s+/g, " "),
  ]);
}

function parseBlock(
  source: string,
  prelude: string | null,
  context: string[],
  out: CssRule[],
): void {
  const declarations: Array<[string, string]> = [];
  const rule: CssRule = { prelude: prelude ?? "", context, declarations, index: out.length };
  if (prelude !== null) out.push(rule);
  const inner = prelude === null ? context : [...context, prelude];
  let start = 0;
  let parens = 0;
  for (let i = 0; i < source.length; i++) {
    const c = source[i];
    if (c === '"' || c === "'") i = skipString(source, i);
    else if (c === "(") parens++;
    else if (c === ")") parens--;
    else if (c === ";" && parens === 0) {
      pushDeclaration(source.slice(start, i), declarations);
      start = i + 1;
    } else if (c === "{") {
      const end = closingBrace(source, i);
      parseBlock(source.slice(i + 1, end), source.slice(start, i).trim(), inner, out);
      i = end;
      start = end + 1;
    }
  }
  pushDeclaration(source.slice(start), declarations);
}

/** Every rule and at-rule block of a sheet, nested ones included, in source order. */
export function parseCss(source: string): CssRule[] {
  const out: CssRule[] = [];
  parseBlock(source.replace(/\/\*[\s\S]*?\*\//g, ""), null, [], out);
  return out;
}

/** One element of a chain from the document root down; the first one is the root. */
export interface ElementSpec {
  attrs?: Record<string, string>;
}

type Compound = Array<{ name: string; value?: string } | "root">;

function parseCompound(text: string): Compound | null {
  const parts: Compound = [];
  const re = /:root|\[([\w-]+)(?:="?([^"\]]*)"?)?\]/gy;
  let matched = 0;
  for (let m = re.exec(text); m !== null; m = re.exec(text)) {
    parts.push(m[0] === ":root" ? "root" : { name: m[1], value: m[2] });
    matched = re.lastIndex;
  }
  return matched === text.length && parts.length > 0 ? parts : null;
}

function compoundMatches(compound: Compound, chain: ElementSpec[], at: number): boolean {
  return compound.every((part) => {
    if (part === "root") return at === 0;
    const value = chain[at].attrs?.[part.name];
    return value !== undefined && (part.value === undefined || part.value === value);
  });
}

/** Specificity (attributes and pseudo-classes) of the matching selector, or -1. */
function matchSelector(selector: string, chain: ElementSpec[], at: number): number {
  const text = selector.startsWith("@theme") ? ":root" : selector;
  const compounds = text.trim().split(/\s+/).map(parseCompound);
  if (compounds.some((c) => c === null)) return -1;
  const list = compounds as Compound[];
  if (!compoundMatches(list[list.length - 1], chain, at)) return -1;
  let element = at - 1;
  for (let k = list.length - 2; k >= 0; k--) {
    while (element >= 0 && !compoundMatches(list[k], chain, element)) element--;
    if (element < 0) return -1;
    element--;
  }
  return list.reduce((sum, c) => sum + c.length, 0);
}

function substitute(value: string, lookup: (name: string) => string | undefined): string | null {
  const re = /var\(\s*(--[\w-]+)\s*(?:,([^()]*))?\)/;
  let text = value;
  for (let m = re.exec(text); m !== null; m = re.exec(text)) {
    const found = lookup(m[1]) ?? m[2]?.trim();
    if (found === undefined) return null;
    text = text.slice(0, m.index) + found + text.slice(m.index + m[0].length);
  }
  return text;
}

/**
 * The computed custom properties of each element of the chain: declarations of top-level
 * rules (and @theme blocks, which apply to the root) cascade by specificity and order, var()
 * resolves on the element that declares the property, and the result inherits.
 */
export function customProperties(rules: CssRule[], chain: ElementSpec[]): Map<string, string>[] {
  const result: Map<string, string>[] = [];
  chain.forEach((_, at) => {
    const inherited = at > 0 ? result[at - 1] : new Map<string, string>();
    const declared = new Map<string, string>();
    rules
      .filter((rule) => rule.context.length === 0)
      .map((rule) => {
        const specificity = Math.max(
          ...rule.prelude.split(",").map((s) => matchSelector(s, chain, at)),
        );
        return { rule, specificity };
      })
      .filter(({ specificity }) => specificity >= 0)
      .sort((a, b) => a.specificity - b.specificity || a.rule.index - b.rule.index)
      .forEach(({ rule }) =>
        rule.declarations.forEach(([name, value]) => {
          if (name.startsWith("--")) declared.set(name, value);
        }),
      );

    const computed = new Map(inherited);
    const resolving = new Set<string>();
    const resolve = (name: string): string | undefined => {
      if (!declared.has(name)) return inherited.get(name);
      if (resolving.has(name)) return undefined;
      resolving.add(name);
      const value = substitute(declared.get(name) ?? "", resolve);
      resolving.delete(name);
      return value ?? undefined;
    };
    for (const name of declared.keys()) {
      const value = resolve(name);
      if (value === undefined) computed.delete(name);
      else computed.set(name, value);
    }
    result.push(computed);
  });
  return result;
}
