// The saved-configuration actions; each answers the status line's message and never throws.
import { failureText } from "../answerText.ts";
import { exportConfigRecipe, getConfig, listConfigs } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { PopulationConfig } from "../../shared/population/types.ts";
import { dataOf } from "./jobAnswers.ts";

/** The saved configurations; an unsuccessful answer counts as none. */
export async function fetchSavedConfigs(): Promise<PopulationConfig[]> {
  const list = dataOf(await listConfigs());
  return Array.isArray(list) ? list : [];
}

async function fetchConfig(name: string): Promise<PopulationConfig | string> {
  const result = await getConfig(name);
  const fallback = `Could not load "${name}".`;
  return dataOf(result) ?? failureText(result, fallback, fallback);
}

/** Merges the saved configuration into the shared one and makes its schema the active one. */
export async function loadSavedConfig(name: string): Promise<string> {
  const config = await fetchConfig(name);
  if (typeof config === "string") return config;
  const store = useCorvaneStore.getState();
  store.updateGenerationConfig({
    count: config.count,
    format: config.format,
    seed: config.seed,
    geographicFocus: config.geographicFocus,
    edgeCaseProfile: config.edgeCaseProfile,
    profile: config.profileRef,
  });
  store.setActiveSchemaName(config.schemaRef ? config.schemaRef : null);
  return `Loaded "${name}" into the configurator.`;
}

async function copyToClipboard(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** Exports the saved configuration as a recipe and copies its link. */
export async function exportSavedConfig(name: string): Promise<string> {
  const config = await fetchConfig(name);
  if (typeof config === "string") return config;
  const result = await exportConfigRecipe(config, name);
  const recipe = dataOf(result);
  if (recipe === null) {
    const fallback = `Could not export "${name}".`;
    return failureText(result, fallback, fallback);
  }
  return (await copyToClipboard(recipe.link))
    ? `Exported "${name}" — recipe link copied to clipboard.`
    : `Exported "${name}" (recipe ${recipe.recipeId}).`;
}
