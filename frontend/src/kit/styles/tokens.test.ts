// @vitest-environment node
import { describe, expect, it } from "vitest";

import { customProperties, parseCss, readSheet, type ElementSpec } from "./cssRules";

const rules = parseCss(await readSheet("tokens.css"));

/** The computed custom properties of the last element of the chain. */
function propsAt(...chain: ElementSpec[]): Map<string, string> {
  const all = customProperties(rules, chain);
  return all[all.length - 1];
}

function table(text: string): Array<[string, string]> {
  return text
    .trim()
    .split("\n")
    .map((line) => {
      const [name, ...value] = line.trim().split(/\s+/);
      return [name, value.join(" ")];
    });
}

const ROOT_TRIPLES = table(`
  --surface-app 12 12 11
  --surface-canvas 18 18 17
  --surface-panel 24 24 28
  --surface-raised 32 32 36
  --surface-elevated 36 36 40
  --surface-overlay 40 39 45
  --surface-input 20 20 19
  --surface-editor 8 8 7
  --border-subtle 38 38 43
  --border-default 55 55 65
  --border-strong 78 78 89
  --text-primary 236 234 230
  --text-secondary 189 185 177
  --text-tertiary 138 134 126
  --text-inverse 14 14 13
  --accent-brand 232 168 56
  --accent-brand-hover 240 184 64
  --accent-brand-active 213 152 49
  --accent-brand-light 245 204 96
  --accent-brand-dark 212 154 48
  --accent-brand-soft 232 168 56
  --accent-mint 77 212 176
  --accent-mint-hover 102 224 191
  --accent-mint-dark 47 162 134
  --accent-cyan 59 130 246
  --accent-cyan-hover 85 154 255
  --accent-cyan-dark 42 98 206
  --accent-citron 168 212 78
  --accent-citron-hover 184 224 102
  --accent-citron-dark 130 168 51
  --accent-violet 167 139 250
  --accent-violet-hover 187 165 252
  --accent-violet-dark 139 108 232
  --accent-slate 148 163 184
  --accent-slate-hover 168 181 198
  --accent-slate-dark 118 133 154
  --accent-steel 99 126 184
  --accent-sage 143 184 154
  --status-success 77 212 176
  --status-warning 234 179 8
  --status-error 255 107 122
  --status-info 96 165 250
  --viz-cat-1 92 156 214
  --viz-cat-2 220 134 96
  --viz-cat-3 104 188 148
  --viz-cat-4 178 132 206
  --viz-cat-5 210 178 86
  --viz-cat-6 96 184 200
  --viz-cat-7 206 122 152
  --viz-cat-8 142 158 110
  --viz-seq-1 198 222 244
  --viz-seq-2 150 192 226
  --viz-seq-3 102 160 206
  --viz-seq-4 64 124 174
  --viz-seq-5 38 86 130
  --viz-div-1 64 158 160
  --viz-div-2 142 192 192
  --viz-div-3 176 176 176
  --viz-div-4 214 158 168
  --viz-div-5 198 104 124
`);

const ROOT_VALUES = table(`
  --ah-radius-data 6px
  --ah-radius-surface 10px
  --ah-radius-modal 14px
  --row-dense 24px
  --row-default 28px
  --row-comfortable 36px
  --z-sticky 30
  --z-dropdown 40
  --z-overlay 50
  --z-modal 60
  --z-toast 70
  --z-tooltip 80
  --shadow-console-sm inset 0 1px 0 #ffffff14, 0 1px 2px #0006, 0 4px 12px #0003
  --shadow-console-md inset 0 1px 0 #ffffff1a, 0 4px 8px #0000004d, 0 12px 28px #0000003d
  --shadow-console-lg inset 0 1px 0 #ffffff1f, 0 8px 16px #00000057, 0 24px 48px #00000047
  --scrim #00000080
  --ease-default cubic-bezier(0.4, 0, 0.2, 1)
  --ease-out cubic-bezier(0, 0, 0.2, 1)
  --ease-spring cubic-bezier(0.34, 1.25, 0.64, 1)
  --duration-fast 0.1s
  --duration-normal 0.2s
  --duration-slow 0.3s
  --font-weight-ui 500
  --font-weight-emphasis 600
  --ah-font-desktop-xs 11px/16px
  --ah-font-desktop-sm 13px/20px
  --ah-font-desktop-base 14px/22px
  --ah-font-desktop-lg 16px/26px
  --ah-font-desktop-xl 18px/28px
  --ah-font-desktop-2xl 22px/32px
`);

// The aliases as the root computes them (brand accent, root surfaces).
const ROOT_ALIASES = table(`
  --shell-bg rgb(12 12 11)
  --background rgb(12 12 11)
  --shell-panel rgb(24 24 28)
  --shell-raised rgb(32 32 36)
  --shell-surface rgb(36 36 40)
  --shell-border rgb(38 38 43 / 0.8)
  --shell-fg rgb(236 234 230)
  --foreground rgb(236 234 230)
  --shell-muted rgb(189 185 177)
  --shell-success rgb(77 212 176)
  --shell-warning rgb(234 179 8)
  --shell-danger rgb(255 107 122)
  --shell-accent rgb(232 168 56)
  --shell-accent-current rgb(232 168 56)
  --shell-accent-current-rgb 232 168 56
  --shell-accent-soft rgb(232 168 56 / 0.14)
  --shell-mint rgb(77 212 176)
  --shell-cyan rgb(59 130 246)
  --border-focus 232 168 56
  --shadow-console-focus 0 0 0 3px rgb(232 168 56 / 0.18)
`);

describe("root tokens", () => {
  const root = propsAt({});

  it.each([...ROOT_TRIPLES, ...ROOT_VALUES, ...ROOT_ALIASES])("%s is %s", (name, value) => {
    expect(root.get(name)).toBe(value);
  });

  it("writes every colour token as a triple of decimal numbers", () => {
    for (const [name] of ROOT_TRIPLES) expect(root.get(name)).toMatch(/^\d{1,3} \d{1,3} \d{1,3}$/);
  });

  it("gives the further names screens use a value; the -rgb ones follow the accent", () => {
    for (const name of ["--ah-danger", "--ah-gray-400", "--ah-gray-500", "--ah-blue-500"]) {
      expect(root.get(name)).toMatch(/^\d{1,3} \d{1,3} \d{1,3}$/);
    }
    expect(root.get("--ah-radius-control")).toBe("6px");
    const mint = propsAt({}, { attrs: { "data-product-accent": "mint" } });
    expect([mint.get("--shell-bg-rgb"), mint.get("--shell-panel-rgb")]).toEqual([
      "14 22 18",
      "22 30 26",
    ]);
  });

  it("puts the two typefaces first in the font stacks", () => {
    expect(root.get("--console-font-sans")).toBe(
      '"Inter", "Inter Fallback", system-ui, -apple-system, sans-serif',
    );
    expect(root.get("--console-font-mono")).toBe(
      '"JetBrains Mono", "JetBrains Mono Fallback", "SF Mono", ui-monospace, monospace',
    );
  });
});

const ACCENTS: Array<{ accent: string; triple: string; overrides: string }> = [
  {
    accent: "mint",
    triple: "77 212 176",
    overrides: `
      --surface-app 14 22 18
      --surface-canvas 11 18 15
      --surface-panel 22 30 26
      --surface-raised 26 34 30
      --surface-elevated 30 38 34`,
  },
  {
    accent: "cyan",
    triple: "59 130 246",
    overrides: `
      --surface-app 9 16 22
      --surface-canvas 10 18 25
      --surface-panel 15 24 32
      --surface-raised 20 31 40
      --surface-elevated 25 37 46
      --border-subtle 34 48 59
      --border-default 48 66 79
      --border-strong 72 92 106
      --text-primary 234 239 242
      --text-secondary 181 193 201
      --text-tertiary 125 143 154`,
  },
  {
    accent: "violet",
    triple: "167 139 250",
    overrides: `
      --surface-app 19 16 24
      --surface-canvas 16 13 20
      --surface-panel 27 24 32
      --surface-raised 31 28 36
      --surface-elevated 35 32 40`,
  },
  { accent: "slate", triple: "148 163 184", overrides: "" },
  { accent: "citron", triple: "168 212 78", overrides: "" },
];

describe("product accents", () => {
  const root = propsAt({});

  it.each(ACCENTS)("$accent re-sets its accent and triples, nothing else", (row) => {
    const inside = propsAt({}, { attrs: { "data-product-accent": row.accent } });
    const overrides = new Map(row.overrides.trim() ? table(row.overrides) : []);
    for (const [name, value] of ROOT_TRIPLES) {
      expect([name, inside.get(name)]).toEqual([name, overrides.get(name) ?? value]);
    }
    expect(inside.get("--shell-accent-current-rgb")).toBe(row.triple);
    expect(inside.get("--shell-accent")).toBe(`rgb(${row.triple})`);
    expect(inside.get("--shell-accent-current")).toBe(`rgb(${row.triple})`);
    expect(inside.get("--shell-accent-soft")).toBe(`rgb(${row.triple} / 0.14)`);
    expect(inside.get("--border-focus")).toBe(row.triple);
    expect(inside.get("--shadow-console-focus")).toBe(`0 0 0 3px rgb(${row.triple} / 0.18)`);
    const app = overrides.get("--surface-app") ?? root.get("--surface-app");
    expect(inside.get("--shell-bg")).toBe(`rgb(${app})`);
  });

  it("renders the frame's primary button in mint on the mint panel, amber outside", () => {
    const frame = { attrs: { "data-product-accent": "mint" } };
    const button = propsAt({}, frame, {}, {});
    expect(button.get("--shell-accent-current")).toBe("rgb(77 212 176)");
    expect(button.get("--text-inverse")).toBe("14 14 13");
    expect(button.get("--shell-panel")).toBe("rgb(22 30 26)");

    const outside = propsAt({}, {});
    expect(outside.get("--shell-accent-current")).toBe("rgb(232 168 56)");
    expect(outside.get("--shell-panel")).toBe("rgb(24 24 28)");
  });

  it("keeps a cyan element's surfaces, borders and text inside that element", () => {
    const frame = { attrs: { "data-product-accent": "mint" } };
    const cyan = { attrs: { "data-product-accent": "cyan" } };
    const chains = customProperties(rules, [{}, frame, cyan, {}]);
    expect(chains[3].get("--shell-border")).toBe("rgb(34 48 59 / 0.8)");
    expect(chains[3].get("--shell-fg")).toBe("rgb(234 239 242)");
    expect(chains[1].get("--shell-border")).toBe("rgb(38 38 43 / 0.8)");
    expect(chains[1].get("--shell-panel")).toBe("rgb(22 30 26)");
    expect(propsAt({}, frame, {}).get("--text-secondary")).toBe("189 185 177");
  });
});

describe("high contrast", () => {
  const HIGH = table(`
    --text-secondary 222 220 214
    --text-tertiary 196 192 184
    --border-subtle 72 72 82
    --border-default 102 102 116
    --border-strong 132 132 148
  `);
  const high = { attrs: { "data-contrast": "high" } };
  const mint = { attrs: { "data-product-accent": "mint" } };

  it.each([
    { where: "on the root", chain: [high], base: propsAt({}) },
    { where: "inside the mint frame", chain: [high, mint, {}], base: propsAt({}, mint, {}) },
  ])("re-sets text and borders only, $where", ({ chain, base }) => {
    const props = propsAt(...chain);
    const changed = new Map(HIGH);
    for (const [name] of ROOT_TRIPLES) {
      expect([name, props.get(name)]).toEqual([name, changed.get(name) ?? base.get(name)]);
    }
    expect(props.get("--shell-muted")).toBe("rgb(222 220 214)");
    expect(props.get("--shell-border")).toBe("rgb(72 72 82 / 0.8)");
    expect(props.get("--shell-accent-current")).toBe(base.get("--shell-accent-current"));
  });

  it("stays in force inside an accent that re-sets borders and text", () => {
    const props = propsAt(high, { attrs: { "data-product-accent": "cyan" } });
    expect(props.get("--text-secondary")).toBe("222 220 214");
    expect(props.get("--border-subtle")).toBe("72 72 82");
    expect(props.get("--surface-panel")).toBe("15 24 32");
  });

  it("does nothing for another value", () => {
    expect(propsAt({ attrs: { "data-contrast": "normal" } }).get("--text-secondary")).toBe(
      "189 185 177",
    );
  });
});
