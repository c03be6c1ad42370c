// @vitest-environment node
import { describe, expect, it } from "vitest";

import { parseCss, readSheet, type CssRule } from "./cssRules";

const PACKAGES = "../../../node_modules/@fontsource-variable/";

const SRC = /^url\("@fontsource-variable\/([\w-]+)\/files\/([\w-]+\.woff2)"\) format\("woff2"\)$/;

const faces = parseCss(await readSheet("fonts.css"))
  .filter((rule) => rule.prelude === "@font-face")
  .map((rule) => new Map(rule.declarations));

/** Unicode range of each font file, as the package itself declares it. */
function packageRanges(rules: CssRule[]): Map<string, string> {
  const ranges = new Map<string, string>();
  for (const rule of rules) {
    const face = new Map(rule.declarations);
    const file = /files\/([\w-]+\.woff2)/.exec(face.get("src") ?? "")?.[1];
    if (file !== undefined) ranges.set(file, normaliseRange(face.get("unicode-range") ?? ""));
  }
  return ranges;
}

function normaliseRange(range: string): string {
  return range.replace(/\s+/g, "");
}

describe.each([
  {
    family: '"Inter"',
    pkg: "inter",
    sheet: "opsz.css",
    weights: "100 900",
    subsets: ["cyrillic-ext", "cyrillic", "greek-ext", "greek", "vietnamese", "latin-ext", "latin"],
    file: (subset: string) => `inter-${subset}-opsz-normal.woff2`,
  },
  {
    family: '"JetBrains Mono"',
    pkg: "jetbrains-mono",
    sheet: "wght.css",
    weights: "100 800",
    subsets: ["cyrillic-ext", "cyrillic", "greek", "vietnamese", "latin-ext", "latin"],
    file: (subset: string) => `jetbrains-mono-${subset}-wght-normal.woff2`,
  },
])("$family", ({ family, pkg, sheet, weights, subsets, file }) => {
  const own = faces.filter((face) => face.get("font-family") === family);

  it("has one swapping WOFF2 face per subset, from the installed package", async () => {
    const ranges = packageRanges(parseCss(await readSheet(PACKAGES + pkg + "/" + sheet)));
    const expected = subsets.map((subset) => file(subset));
    const seen = own.map((face) => {
      expect(face.get("font-display")).toBe("swap");
      expect(face.get("font-style")).toBe("normal");
      expect(face.get("font-weight")).toBe(weights);
      const src = SRC.exec(face.get("src") ?? "");
      expect(src?.[1]).toBe(pkg);
      const name = src?.[2] ?? "";
      expect(ranges.has(name)).toBe(true);
      expect(normaliseRange(face.get("unicode-range") ?? "")).toBe(ranges.get(name));
      return name;
    });
    expect(seen.sort()).toEqual(expected.sort());
  });
});

describe("fallback faces", () => {
  it.each([
    ['"Inter Fallback"', "90.44%", "22.52%", "107.12%"],
    ['"JetBrains Mono Fallback"', "75.79%", "22.29%", "134.59%"],
  ])("%s is the local Arial with metric overrides", (family, ascent, descent, size) => {
    const face = faces.find((f) => f.get("font-family") === family);
    expect(face?.get("src")).toMatch(/^local\("Arial"\)/);
    expect([
      face?.get("ascent-override"),
      face?.get("descent-override"),
      face?.get("line-gap-override"),
      face?.get("size-adjust"),
    ]).toEqual([ascent, descent, "0%", size]);
  });
});
