// The settings page's query: the active tab and the page to return to from the AI tab.
import { useCallback } from "react";
import { useNavigate, useSearchParams } from "react-router";
import { readVantryReturnTarget, settingsTabHref } from "../../shared/settingsHref.ts";

export const SETTINGS_TAB_IDS = [
  "connection",
  "ai",
  "display",
  "value",
  "suggestions",
  "about",
] as const;

export type SettingsTabId = (typeof SETTINGS_TAB_IDS)[number];

const DEFAULT_TAB: SettingsTabId = "connection";

function isTabId(value: string | null): value is SettingsTabId {
  return (SETTINGS_TAB_IDS as readonly (string | null)[]).includes(value);
}

/** The tab named by the query, else the Connection tab. */
export function readSettingsTab(query: URLSearchParams): SettingsTabId {
  const tab = query.get("tab");
  return isTabId(tab) ? tab : DEFAULT_TAB;
}

/** The query's return target when it is a valid in-app page, else null. */
export function readReturnTo(query: URLSearchParams): string | null {
  return readVantryReturnTarget(query.get("returnTo"));
}

export interface SettingsQuery {
  tab: SettingsTabId;
  returnTo: string | null;
  /** Shows `tab` in place of the current history entry. */
  selectTab: (tab: string) => void;
}

/** The page's query, read from the address; choosing a tab adds no history entry. */
export function useSettingsQuery(): SettingsQuery {
  const [query] = useSearchParams();
  const navigate = useNavigate();
  const tab = readSettingsTab(query);
  const returnTo = readReturnTo(query);
  const selectTab = useCallback(
    (next: string) => {
      if (isTabId(next)) void navigate(settingsTabHref(next, returnTo), { replace: true });
    },
    [navigate, returnTo],
  );
  return { tab, returnTo, selectTab };
}
