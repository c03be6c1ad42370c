// The link into the assistant's settings, naming the page to come back to.

const SETTINGS_PATH = "/settings";
// Resolving against a fixed origin shows whether a target would leave the page's own.
const PLACEHOLDER_ORIGIN = "https://return-target.invalid";

/** The valid return target of `value` (its path, query and fragment), or null. */
export function readVantryReturnTarget(value: unknown): string | null {
  if (typeof value !== "string" || !value.startsWith("/") || value.startsWith("//")) return null;
  if (value.startsWith(SETTINGS_PATH)) return null;
  let url: URL;
  try {
    url = new URL(value, PLACEHOLDER_ORIGIN);
  } catch {
    return null;
  }
  if (url.origin !== PLACEHOLDER_ORIGIN) return null;
  return `${url.pathname}${url.search}${url.hash}`;
}

/** "/settings?tab=…", with the return target only when it is valid. */
export function settingsTabHref(tab: string, returnPath?: string | null): string {
  const query = new URLSearchParams({ tab });
  const target = readVantryReturnTarget(returnPath);
  if (target !== null) query.set("returnTo", target);
  return `${SETTINGS_PATH}?${query.toString()}`;
}

/** "/settings" on its AI tab, with the return target when it is valid. */
export function buildVantrySettingsHref(returnPath?: string | null): string {
  return settingsTabHref("ai", returnPath);
}
