import type { AiStorage } from "./types.ts";

// The store's three local-storage keys, read and written as JSON; a failing storage is ignored.
// The background record lives there; the threads and the active id only in earlier versions,
// or where the engine has no IndexedDB.

export interface StoreKeys {
  threads: string;
  active: string;
  background: string;
}

export function storeKeys(namespace: string): StoreKeys {
  return {
    threads: `${namespace}-threads`,
    active: `${namespace}-active-thread`,
    background: `${namespace}-background-run`,
  };
}

export interface JsonStorage {
  /** The parsed value, or undefined when absent or unreadable. */
  read: (key: string) => unknown;
  write: (key: string, value: unknown) => void;
  /** Writes text that already is JSON. */
  writeJson: (key: string, json: string) => void;
  remove: (key: string) => void;
  has: (key: string) => boolean;
}

function defaultStorage(): AiStorage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** The given storage, or the page's local storage when none is given. */
export function resolveStorage(given: AiStorage | null | undefined): AiStorage | null {
  return given === undefined ? defaultStorage() : given;
}

export function jsonStorage(storage: AiStorage | null): JsonStorage {
  const writeJson = (key: string, json: string) => {
    try {
      storage?.setItem(key, json);
    } catch {
      // A full or refusing storage keeps the memory copy only.
    }
  };
  return {
    read: (key) => {
      try {
        const text = storage?.getItem(key);
        return typeof text === "string" ? JSON.parse(text) : undefined;
      } catch {
        return undefined;
      }
    },
    write: (key, value) => writeJson(key, JSON.stringify(value)),
    writeJson,
    remove: (key) => {
      try {
        storage?.removeItem(key);
      } catch {
        // As above.
      }
    },
    has: (key) => {
      try {
        return typeof storage?.getItem(key) === "string";
      } catch {
        return false;
      }
    },
  };
}
