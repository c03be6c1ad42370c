import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { exportConfigRecipe, getConfig, listConfigs, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { PopulationConfig, RecipeExport } from "../../shared/population/types.ts";
import { SavedConfigs } from "./SavedConfigs.tsx";
import { deferred, malformed, ok, refused, resetStore, settle } from "./testSupport.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  listConfigs: vi.fn(),
  getConfig: vi.fn(),
  exportConfigRecipe: vi.fn(),
}));

const CHRONIC: PopulationConfig = {
  name: "chronic care",
  schemaRef: "omop",
  count: 500,
  format: "csv",
  geographicFocus: "Ohio",
  edgeCaseProfile: "geriatric",
  profileRef: "admissions",
};
const PLAIN: PopulationConfig = { name: "plain", schemaRef: "", count: 20, format: "fhir" };
const RECIPE: RecipeExport = { link: "https://recipes.example/r/42", recipeId: "r-42" };

const EMPTY_TEXT =
  "No saved configs yet. Configure a population and click Save config to reuse it later.";
const status = () => screen.getByRole("status");
const loadButton = (name: string) => screen.getByRole("button", { name: `Load ${name}` });
const exportButton = (name: string) =>
  screen.getByRole("button", { name: `Export ${name} as recipe` });

function stubClipboard(writeText: (text: string) => Promise<void>) {
  const spy = vi.fn(writeText);
  vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText: spy } });
  return spy;
}

async function renderList(configs: PopulationConfig[] = [CHRONIC, PLAIN]) {
  vi.mocked(listConfigs).mockResolvedValue(ok(configs));
  render(<SavedConfigs />);
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  resetStore({ activeSchemaName: "older", generationConfig: { count: 9, format: "sql", seed: 3 } });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  for (const call of [listConfigs, getConfig, exportConfigRecipe]) vi.mocked(call).mockReset();
});

describe("SavedConfigs list", () => {
  it("shows the loading text until the list answers", async () => {
    const answer = deferred<BridgeResult<PopulationConfig[]>>();
    vi.mocked(listConfigs).mockReturnValue(answer.promise);
    render(<SavedConfigs />);
    expect(screen.getByText("Loading saved configs…")).toBeVisible();
    answer.resolve(ok([PLAIN]));
    await settle();
    expect(screen.getByRole("heading", { name: "Saved configs" })).toBeVisible();
    expect(screen.getByText("plain")).toBeVisible();
  });

  it.each<[string, BridgeResult<PopulationConfig[]>]>([
    ["an empty list", ok([])],
    ["a refusal", refused("nope")],
    ["an answer that is not JSON", malformed],
  ])("shows the empty text for %s", async (_name, answer) => {
    vi.mocked(listConfigs).mockResolvedValue(answer);
    render(<SavedConfigs />);
    await settle();
    expect(screen.getByText(EMPTY_TEXT)).toBeVisible();
  });

  it("Refresh lists again", async () => {
    await renderList([PLAIN]);
    vi.mocked(listConfigs).mockResolvedValue(ok([PLAIN, CHRONIC]));
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await settle();
    expect(listConfigs).toHaveBeenCalledTimes(2);
    expect(screen.getByText("chronic care")).toBeVisible();
  });
});

describe("SavedConfigs actions", () => {
  it("Load merges the configuration and makes its schema active", async () => {
    await renderList();
    vi.mocked(getConfig).mockResolvedValue(ok(CHRONIC));
    fireEvent.click(loadButton("chronic care"));
    await settle();
    expect(getConfig).toHaveBeenCalledWith("chronic care");
    expect(useCorvaneStore.getState()).toMatchObject({
      activeSchemaName: "omop",
      generationConfig: {
        count: 500,
        format: "csv",
        seed: undefined,
        geographicFocus: "Ohio",
        edgeCaseProfile: "geriatric",
        profile: "admissions",
      },
    });
    expect(status()).toHaveTextContent('Loaded "chronic care" into the configurator.');

    vi.mocked(getConfig).mockResolvedValue(ok(PLAIN));
    fireEvent.click(loadButton("plain"));
    await settle();
    expect(useCorvaneStore.getState().activeSchemaName).toBeNull();
  });

  it.each<[string, BridgeResult<never>, string]>([
    ["its message", refused("Config vanished"), "Config vanished"],
    ["the fallback", refused(), 'Could not load "plain".'],
    ["the fallback for no JSON", malformed, 'Could not load "plain".'],
  ])("a failed Load shows %s and changes nothing", async (_name, answer, text) => {
    await renderList();
    vi.mocked(getConfig).mockResolvedValue(answer);
    fireEvent.click(loadButton("plain"));
    await settle();
    expect(status()).toHaveTextContent(text);
    const config = useCorvaneStore.getState().generationConfig;
    expect(config).toEqual({ count: 9, format: "sql", seed: 3 });
    expect(useCorvaneStore.getState().activeSchemaName).toBe("older");
  });

  it.each<[string, () => void, string]>([
    [
      "copies the link",
      () => void stubClipboard(async () => {}),
      "— recipe link copied to clipboard.",
    ],
    [
      "names the recipe when the clipboard refuses",
      () => void stubClipboard(() => Promise.reject(new Error("denied"))),
      "(recipe r-42).",
    ],
    [
      "names the recipe without a clipboard",
      () => vi.stubGlobal("navigator", { ...navigator, clipboard: undefined }),
      "(recipe r-42).",
    ],
  ])("Export as recipe %s", async (_name, clipboard, tail) => {
    clipboard();
    await renderList();
    vi.mocked(getConfig).mockResolvedValue(ok(CHRONIC));
    vi.mocked(exportConfigRecipe).mockResolvedValue(ok(RECIPE));
    fireEvent.click(exportButton("chronic care"));
    await settle();
    expect(exportConfigRecipe).toHaveBeenCalledWith(CHRONIC, "chronic care");
    expect(status()).toHaveTextContent(`Exported "chronic care" ${tail}`);
    if (tail.startsWith("—")) {
      expect(navigator.clipboard.writeText).toHaveBeenCalledWith(RECIPE.link);
    }
  });

  it.each<[string, BridgeResult<never>, BridgeResult<RecipeExport> | null, string]>([
    ["the load failure", refused(), null, 'Could not load "plain".'],
    ["the export's message", ok(PLAIN) as never, refused("Recipes are off"), "Recipes are off"],
    ["the export fallback", ok(PLAIN) as never, refused(), 'Could not export "plain".'],
  ])("a failed export shows %s", async (_name, config, recipe, text) => {
    const copy = stubClipboard(async () => {});
    await renderList();
    vi.mocked(getConfig).mockResolvedValue(config);
    if (recipe !== null) vi.mocked(exportConfigRecipe).mockResolvedValue(recipe);
    fireEvent.click(exportButton("plain"));
    await settle();
    expect(status()).toHaveTextContent(text);
    expect(exportConfigRecipe).toHaveBeenCalledTimes(recipe === null ? 0 : 1);
    expect(copy).not.toHaveBeenCalled();
  });

  it("disables every row's actions while one runs", async () => {
    await renderList();
    const answer = deferred<BridgeResult<PopulationConfig>>();
    vi.mocked(getConfig).mockReturnValue(answer.promise);
    fireEvent.click(loadButton("plain"));
    for (const name of ["chronic care", "plain"]) {
      expect(loadButton(name)).toBeDisabled();
      expect(exportButton(name)).toBeDisabled();
    }
    answer.resolve(ok(PLAIN));
    await settle();
    expect(loadButton("chronic care")).toBeEnabled();
    expect(exportButton("plain")).toBeEnabled();
  });
});
