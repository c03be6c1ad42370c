import { describe, expect, it } from "vitest";

// What a first page pulls in with its own script: the modules a file imports statically, all the
// way down, as the build bundles them. Type-only imports and `import()` calls leave the script
// out; through a barrel (an index.ts) only the modules whose names are imported count.

// Every source file but the tests, as text, by its path under src/.
const SOURCES = new Map(
  Object.entries(
    import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
      query: "?raw",
      import: "default",
      eager: true,
    }),
  ).map(([path, text]) => [path.replace(/^\.\.\//, "").replace(/^\.\//, "app/"), text]),
);
const STATIC_IMPORT = /^\s*(?:import|export)\s+(?!type\s)(?:([^"';]*?)\s+from\s+)?"([^"]+)"/gm;
const EXTENSIONS = ["", ".ts", ".tsx", "/index.ts"];

function join(from: string, specifier: string): string {
  const parts = from.split("/").slice(0, -1);
  for (const part of specifier.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== ".") parts.push(part);
  }
  return parts.join("/");
}

function resolveLocal(from: string, specifier: string): string | null {
  const base = join(from, specifier);
  return EXTENSIONS.map((ext) => base + ext).find((path) => SOURCES.has(path)) ?? null;
}

function source(file: string): string {
  const text = SOURCES.get(file);
  if (text === undefined) throw new Error(`no source file ${file}`);
  return text;
}

/** The names an import clause takes; null when it takes the whole module. */
function importedNames(clause: string | undefined): string[] | null {
  const braces = clause?.match(/\{([^}]*)\}/);
  if (clause === undefined || braces === null || braces === undefined) return null;
  return braces[1]
    .split(",")
    .map(
      (part) =>
        part
          .trim()
          .replace(/^type\s+/, "")
          .split(/\s+as\s+/)[0],
    )
    .filter((name) => name !== "");
}

function defines(file: string, names: readonly string[]): boolean {
  const text = source(file);
  return names.some((name) =>
    new RegExp(`export\\s+(?:async\\s+)?(?:function|const|class|let)\\s+${name}\\b`).test(text),
  );
}

/** What a barrel's line brings in when `names` are imported from the barrel. */
function barrelLineNeeded(line: string, target: string, names: readonly string[]): boolean {
  const exported = importedNames(line);
  return exported === null ? defines(target, names) : exported.some((n) => names.includes(n));
}

/** The source files (relative to src/) and the packages that `entry` reaches statically. */
function staticGraph(entry: string): { files: Set<string>; packages: Set<string> } {
  const files = new Set<string>();
  const packages = new Set<string>();
  const pending: { file: string; names: string[] | null }[] = [{ file: entry, names: null }];
  for (let next = pending.pop(); next !== undefined; next = pending.pop()) {
    const { file, names } = next;
    const barrel = file.endsWith("index.ts") && names !== null;
    if (!barrel) {
      if (files.has(file)) continue;
      files.add(file);
    }
    for (const [line, clause, specifier] of source(file).matchAll(STATIC_IMPORT)) {
      if (!specifier.startsWith(".")) {
        const parts = specifier.split("/");
        packages.add(specifier.startsWith("@") ? `${parts[0]}/${parts[1]}` : parts[0]);
        continue;
      }
      const local = resolveLocal(file, specifier);
      if (local === null || (barrel && !barrelLineNeeded(line, local, names))) continue;
      pending.push({ file: local, names: importedNames(clause) });
    }
  }
  return { files, packages };
}

const HEAVY_VIEWS = [
  "populations/home/CorvaneWizard.tsx",
  "populations/schema/SchemaGraph.tsx",
  "populations/seed/SeedResults.tsx",
  "populations/export/ExportView.tsx",
  "populations/analytics/charts.tsx",
  "assistant/host/CopilotHost.tsx",
  "pages/SettingsPage.tsx",
];
const HEAVY_PACKAGES = ["@xyflow/react", "recharts", "@tanstack/react-table"];

describe("the first page's static module graph", () => {
  it.each([
    [
      "the entry script",
      "main.tsx",
      [
        "pages/HomePage.tsx",
        "frame/help/HelpFeedbackModal.tsx",
        "frame/palette/CommandPalette.tsx",
        "frame/onboarding/WelcomeModal.tsx",
        "assistant/store/useAiStore.ts",
        "assistant/ambient/useCorvaneAmbientWatcher.ts",
        "frame/shell/CloseDuringRunDialog.tsx",
        "kit/Modal.tsx",
      ],
    ],
    ["the home page", "pages/HomePage.tsx", []],
  ])(
    "%s leaves the wizard, the graph, the charts, the assistant and the settings to their own scripts",
    (_, entry, alsoLazy) => {
      const graph = staticGraph(entry);
      expect(graph.files.size).toBeGreaterThan(1);
      expect([...HEAVY_VIEWS, ...alsoLazy].filter((file) => graph.files.has(file))).toEqual([]);
      expect(HEAVY_PACKAGES.filter((name) => graph.packages.has(name))).toEqual([]);
    },
  );

  it("sees through to what a module imports on its way down", () => {
    const wizard = staticGraph("populations/home/CorvaneWizard.tsx");
    expect(wizard.files).toContain("populations/seed/SeedResults.tsx");
    expect(wizard.packages).toContain("@tanstack/react-table");
  });
});
