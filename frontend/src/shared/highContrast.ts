import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";

/** Whether the stored flag is on: only the exact text "true" is. */
export function getHighContrast(): boolean {
  return kvStore.getString(STORAGE_KEYS.highContrast) === "true";
}

function applyHighContrast(on: boolean): void {
  if (typeof document === "undefined") return;
  const root = document.documentElement;
  if (on) root.setAttribute("data-contrast", "high");
  else root.removeAttribute("data-contrast");
}

/** Applies the mode at once and stores it. */
export function setHighContrast(on: boolean): void {
  applyHighContrast(on);
  kvStore.set(STORAGE_KEYS.highContrast, on ? "true" : "false");
}

export function applyPersistedHighContrast(): void {
  applyHighContrast(getHighContrast());
}
