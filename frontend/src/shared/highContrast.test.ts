import { afterEach, describe, expect, it, vi } from "vitest";
import { kvStore } from "../host/kvStore.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { applyPersistedHighContrast, getHighContrast, setHighContrast } from "./highContrast.ts";

const KEY = STORAGE_KEYS.highContrast;
const root = () => document.documentElement;

describe("high contrast", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    kvStore.remove(KEY);
    root().removeAttribute("data-contrast");
  });

  it.each<[string | null, boolean]>([
    ["true", true],
    ["TRUE", false],
    ["True", false],
    ["false", false],
    ["1", false],
    [null, false],
  ])("stored %j applies as on: %s", (stored, on) => {
    if (stored !== null) kvStore.set(KEY, stored);
    root().setAttribute("data-contrast", "high");
    expect(getHighContrast()).toBe(on);
    applyPersistedHighContrast();
    expect(root().getAttribute("data-contrast")).toBe(on ? "high" : null);
  });

  it("sets the attribute and stores the text at once, and removes both ways", () => {
    setHighContrast(true);
    expect(root().getAttribute("data-contrast")).toBe("high");
    expect(kvStore.getString(KEY)).toBe("true");
    expect(localStorage.getItem(KEY)).toBe("true");
    setHighContrast(false);
    expect(root().hasAttribute("data-contrast")).toBe(false);
    expect(kvStore.getString(KEY)).toBe("false");
  });

  it("does nothing to a page without a document but still answers and stores", () => {
    kvStore.set(KEY, "true");
    vi.stubGlobal("document", undefined);
    expect(() => applyPersistedHighContrast()).not.toThrow();
    expect(() => setHighContrast(false)).not.toThrow();
    expect(getHighContrast()).toBe(false);
  });
});
