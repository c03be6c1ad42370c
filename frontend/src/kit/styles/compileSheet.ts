// Compiles the main sheet as the build does, for the style tests: its imports resolve from this
// folder and the utility system's package.
import { compile } from "tailwindcss";

import { readSheet } from "./cssRules";

const TAILWIND = "../../../node_modules/tailwindcss/";

export type SheetCompiler = Awaited<ReturnType<typeof compile>>;

export async function compileSheet(): Promise<SheetCompiler> {
  return compile(await readSheet("index.css"), {
    base: "styles",
    loadStylesheet: async (id: string, base: string) => {
      const inPackage = base === "tailwindcss" || id === "tailwindcss";
      const file = id === "tailwindcss" ? "index.css" : id.replace(/^\.\//, "");
      const content = await readSheet(inPackage ? TAILWIND + file : file);
      return { path: file, base: inPackage ? "tailwindcss" : "styles", content };
    },
  });
}
