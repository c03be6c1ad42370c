import { LAYOUT_STORE_FILE } from "./config.ts";
import { getShellGlobal, getShellInternals, type ShellStore } from "./shellGlobals.ts";

// One page-wide map of texts, mirrored to local storage and, when the shell's store plugin can
// open it, to the store file.

const values = new Map<string, string>();
let storeFile: ShellStore | null = null;
// The one reading of the store file; every caller waits for the same one.
let hydration: Promise<void> | null = null;
// Writes made before the store file is read (a text, or null for a removal): they are newer than
// the file's entries, so hydration keeps them and writes them to the file.
let unsettled: Map<string, string | null> | null = new Map();

function toText(value: unknown): string {
  return typeof value === "string" ? value : (JSON.stringify(value) ?? "null");
}

function localStorageOrNull(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

function copyLocalStorage(keep: ReadonlyMap<string, unknown> | null = null): void {
  try {
    const storage = localStorageOrNull();
    if (storage === null) throw new Error("local storage is unavailable");
    for (let i = 0; i < storage.length; i += 1) {
      const key = storage.key(i);
      if (key === null || keep?.has(key)) continue;
      const value = storage.getItem(key);
      if (value !== null) values.set(key, value);
    }
  } catch {
    console.warn("[kvStore] localStorage hydrate failed");
  }
}

async function openStoreFile(): Promise<ShellStore | null> {
  if (getShellInternals() === undefined) return null;
  try {
    const load = getShellGlobal()?.store?.load;
    if (typeof load !== "function") throw new Error("the store plugin is unavailable");
    return await load(LAYOUT_STORE_FILE);
  } catch {
    console.warn("[kvStore] loading the store failed; using localStorage");
    return null;
  }
}

async function readStoreFile(
  store: ShellStore,
  keep: ReadonlyMap<string, unknown>,
): Promise<boolean> {
  try {
    if (typeof store.entries !== "function") throw new Error("the store cannot list entries");
    const entries = await store.entries();
    for (const [key, value] of entries) {
      if (!keep.has(key)) values.set(key, toText(value));
    }
    return true;
  } catch {
    console.warn("[kvStore] reading the store failed; using localStorage");
    return false;
  }
}

async function writeEntry(store: ShellStore, key: string, text: string | null): Promise<void> {
  await (text === null ? store.delete?.(key) : store.set?.(key, text));
}

function saveStoreFile(keys: readonly string[], write: (store: ShellStore) => Promise<unknown>) {
  const store = storeFile;
  if (store === null || keys.length === 0) return;
  void (async () => {
    await write(store);
    await store.save?.();
  })().catch(() => {
    console.warn(`[kvStore] store write failed for "${keys.join('", "')}"`);
  });
}

function writeStoreFile(key: string, text: string | null): void {
  unsettled?.set(key, text);
  saveStoreFile([key], (store) => writeEntry(store, key, text));
}

function hydrate(): Promise<void> {
  hydration ??= readOnce();
  return hydration;
}

async function readOnce(): Promise<void> {
  const written = unsettled ?? new Map<string, string | null>();
  const store = await openStoreFile();
  const read = store !== null && (await readStoreFile(store, written));
  unsettled = null;
  if (!read) {
    copyLocalStorage(written);
    return;
  }
  storeFile = store;
  // Every write is sent at once, in order, so that a later `set` cannot overtake one of them.
  saveStoreFile([...written.keys()], (file) =>
    Promise.all([...written].map(([key, text]) => writeEntry(file, key, text))),
  );
}

function getString(key: string): string | null {
  return values.get(key) ?? null;
}

function getJSON<T = unknown>(key: string): T | null {
  const text = values.get(key);
  if (text === undefined) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

function set(key: string, value: unknown): void {
  const text = toText(value);
  values.set(key, text);
  try {
    const storage = localStorageOrNull();
    if (storage === null) throw new Error("local storage is unavailable");
    storage.setItem(key, text);
  } catch {
    console.warn(`[kvStore] localStorage write failed for "${key}"`);
  }
  writeStoreFile(key, text);
}

function remove(key: string): void {
  values.delete(key);
  try {
    const storage = localStorageOrNull();
    if (storage === null) throw new Error("local storage is unavailable");
    storage.removeItem(key);
  } catch {
    console.warn(`[kvStore] localStorage remove failed for "${key}"`);
  }
  writeStoreFile(key, null);
}

/** The same store in the shape of the web's storage interface. */
export const kvStorage = {
  getItem: (key: string): string | null => getString(key),
  setItem: (key: string, value: string): void => set(key, value),
  removeItem: (key: string): void => remove(key),
};

export const kvStore = { hydrate, getString, getJSON, set, remove, kvStorage };

copyLocalStorage();
