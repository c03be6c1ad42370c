import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";
import { STORAGE_KEYS } from "../host/storageKeys.ts";

// Tests start as a returning user, so the first-run welcome does not cover every page; tests of
// the first run remove the flag. Set before the key-value store copies local storage.
if (typeof window !== "undefined") window.localStorage.setItem(STORAGE_KEYS.firstVisitSeen, "1");

afterEach(() => {
  cleanup();
});

// jsdom has no layout observers; the split panes and the graph need the constructor to exist.
if (typeof globalThis.ResizeObserver === "undefined") {
  globalThis.ResizeObserver = class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}
