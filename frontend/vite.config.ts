import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const OWN_SCRIPT = /\/src\/.+\.tsx?$/;
// The one own script whose import does something others rely on: it sets the validator up.
const SETS_UP_ON_IMPORT = /\/src\/kit\/zod\.ts$/;

// Every page preloads the Latin subset of each typeface.
const PRELOADED_FONTS = [
  /^inter-latin-opsz-normal-.*\.woff2$/,
  /^jetbrains-mono-latin-wght-normal-.*\.woff2$/,
];

function preloadFonts(): Plugin {
  return {
    name: "corvane-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const files = Object.keys(context.bundle ?? {}).filter((file) =>
          PRELOADED_FONTS.some((pattern) => pattern.test(file.split("/").pop() ?? "")),
        );
        return files.map((file) => ({
          tag: "link",
          attrs: {
            rel: "preload",
            href: `/${file}`,
            as: "font",
            type: "font/woff2",
            crossorigin: "",
          },
          injectTo: "head" as const,
        }));
      },
    },
  };
}

// The host serves the build from corvane://localhost/, so assets use absolute paths.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), preloadFonts()],
  server: {
    host: "localhost",
    port: 3103,
    strictPort: true,
  },
  build: {
    outDir: "out",
    rolldownOptions: {
      // The front end's own scripts (but one) run nothing on import that another script relies
      // on, so a module is bundled only where its exports are used: a barrel such as the kit's
      // index then does not pull every component into the chunk of each page that imports it.
      treeshake: {
        moduleSideEffects: (id) =>
          OWN_SCRIPT.test(id) && !SETS_UP_ON_IMPORT.test(id) ? false : undefined,
      },
    },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["./src/test/setup.ts"],
  },
});
