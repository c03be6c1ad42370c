import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Schemas take the validator from kit/zod.ts, which sets it up for the page's policy.
const ZOD = { name: "zod", message: "Import { z } from kit/zod.ts instead." };

// The front end's layers: features never import each other; only app/ and pages/ compose them;
// the lower layers, lowest first, import only the ones before them, no feature and nothing that
// composes.
const FEATURES = ["frame", "populations", "assistant", "settings"];
const COMPOSERS = ["app", "pages"];
const LOWER_LAYERS = ["kit", "host", "bridge", "shared"];
// Folders below src/ that a file may sit in, at most.
const MAX_DEPTH = 6;

const FEATURE_MESSAGE =
  "A feature imports no other feature, app/ or pages/: put what both use in shared/ (or kit/, " +
  "host/, bridge/), or let app/ or pages/ hand it in.";
const LOWER_MESSAGE =
  "kit/, host/, bridge/ and shared/ (lowest first) import only the layers before them, and no " +
  "feature, app/ or pages/.";

/** Matches a relative specifier, written in a file `depth` folders below src/, into `folders`. */
function reaching(depth, folders) {
  return `^(\\./)?(\\.\\./){${depth}}(${folders.join("|")})(/|$)`;
}

/** One config per depth of `folder` that refuses imports of `refused`, the zod rule kept. */
function refuseImports(folder, refused, message) {
  return Array.from({ length: MAX_DEPTH }, (_, index) => ({
    files: [`src/${folder}/${"*/".repeat(index)}*.{ts,tsx}`],
    rules: {
      "no-restricted-imports": [
        "error",
        { paths: [ZOD], patterns: [{ regex: reaching(index + 1, refused), message }] },
      ],
    },
  }));
}

const layerConfigs = [
  ...FEATURES.flatMap((feature) =>
    refuseImports(
      feature,
      [...FEATURES.filter((other) => other !== feature), ...COMPOSERS],
      FEATURE_MESSAGE,
    ),
  ),
  ...LOWER_LAYERS.flatMap((layer, index) =>
    refuseImports(
      layer,
      [...LOWER_LAYERS.slice(index + 1), ...FEATURES, ...COMPOSERS],
      LOWER_MESSAGE,
    ),
  ),
];

export default tseslint.config(
  { ignores: ["out/", "node_modules/"] },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // A leading underscore marks a parameter or binding left unused on purpose.
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", destructuredArrayIgnorePattern: "^_" },
      ],
      "no-restricted-imports": ["error", { paths: [ZOD] }],
    },
  },
  ...layerConfigs,
  { files: ["src/kit/zod.ts"], rules: { "no-restricted-imports": "off" } },
);
