import { openThreadDatabase, STORES } from "./openDatabase.ts";
import type { ThreadStorageNotice } from "./storageNotices.ts";

// Where the store keeps its threads: one row per thread (its JSON text under its id) and the id of
// the active thread. The engine's IndexedDB holds them in the page's website data.

/** The rows as stored: each thread's key and value (its JSON text), and the active id. */
export interface StoredRows {
  threads: [string, unknown][];
  active: unknown;
  /** What the user should be told of the database as it was found. */
  notice?: ThreadStorageNotice;
}

/** One write, applied whole or not at all. */
export interface RowChange {
  /** Empties the database first. */
  clear: boolean;
  put: [string, string][];
  remove: string[];
  /** The active id to store; null removes it; absent leaves it. */
  active?: string | null;
}

export interface ThreadDatabase {
  /** The stored rows: at once where the database can answer at once, else later. */
  read: () => StoredRows | Promise<StoredRows>;
  /** Throws or rejects when refused; a full storage refuses with a QuotaExceededError. */
  write: (change: RowChange) => void | Promise<void>;
  /** The rows live in local storage under the store's own keys: nothing to move from there. */
  readonly inLocalStorage?: boolean;
}

/** A refusal because the storage is full. */
export function isStorageFull(error: unknown): boolean {
  return (
    typeof error === "object" &&
    error !== null &&
    (error as { name?: unknown }).name === "QuotaExceededError"
  );
}

const { threads: THREADS, meta: META } = STORES;
const ACTIVE = "active";

function answer<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function finished(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onabort = () =>
      reject(transaction.error ?? new DOMException("The write was cut off.", "AbortError"));
  });
}

interface BegunRead {
  factory: IDBFactory;
  database: ThreadDatabase;
  rows: Promise<StoredRows>;
}

// Reads begun before their store is made, by database name.
const begunReads = new Map<string, BegunRead>();

/**
 * Opens the database of that name and reads its rows now, ahead of its store: the store made
 * later on the same engine takes the read and its connection over instead of reading again.
 */
export function readThreadsAhead(
  name: string,
  factory: IDBFactory | undefined = globalThis.indexedDB,
): void {
  if (factory === undefined || begunReads.has(name)) return;
  const database = openedThreadDatabase(name, factory);
  let rows: Promise<StoredRows>;
  try {
    rows = Promise.resolve(database.read());
  } catch (error) {
    rows = Promise.reject(error);
  }
  // Its store hears a failure; until then it is no unhandled one.
  rows.catch(() => undefined);
  begunReads.set(name, { factory, database, rows });
}

/** The threads in the IndexedDB database of that name; null where the engine has none. */
export function indexedThreadDatabase(
  name: string,
  factory: IDBFactory | undefined = globalThis.indexedDB,
): ThreadDatabase | null {
  if (factory === undefined) return null;
  const begun = begunReads.get(name);
  if (begun === undefined || begun.factory !== factory) return openedThreadDatabase(name, factory);
  begunReads.delete(name);
  let first: Promise<StoredRows> | null = begun.rows;
  return {
    read: () => {
      const rows = first ?? begun.database.read();
      first = null;
      return rows;
    },
    write: begun.database.write,
  };
}

function openedThreadDatabase(name: string, factory: IDBFactory): ThreadDatabase {
  let connection: Promise<IDBDatabase> | null = null;
  // Said with the first rows read from a database made anew.
  let notice: ThreadStorageNotice | undefined;
  const connect = () => {
    if (connection !== null) return connection;
    const opening = openThreadDatabase(factory, name).then(({ database, replaced }) => {
      if (replaced) notice = "database-replaced";
      // Another page upgrading or deleting the database, or the engine closing it: open anew.
      const forget = () => {
        database.close();
        if (connection === opening) connection = null;
      };
      database.onversionchange = forget;
      database.onclose = forget;
      return database;
    });
    opening.catch(() => {
      if (connection === opening) connection = null;
    });
    connection = opening;
    return opening;
  };

  return {
    read: async () => {
      const transaction = (await connect()).transaction([THREADS, META], "readonly");
      const threads = transaction.objectStore(THREADS);
      const [keys, values, active] = await Promise.all([
        answer(threads.getAllKeys()),
        answer(threads.getAll()),
        answer(transaction.objectStore(META).get(ACTIVE)),
      ]);
      const rows: StoredRows = {
        threads: keys.map((key, at) => [String(key), values[at]]),
        active,
      };
      if (notice !== undefined) rows.notice = notice;
      notice = undefined;
      return rows;
    },
    write: async (change) => {
      const transaction = (await connect()).transaction([THREADS, META], "readwrite");
      const done = finished(transaction);
      try {
        const rows = transaction.objectStore(THREADS);
        const meta = transaction.objectStore(META);
        if (change.clear) {
          rows.clear();
          meta.delete(ACTIVE);
        }
        for (const id of change.remove) rows.delete(id);
        for (const [id, json] of change.put) rows.put(json, id);
        if (change.active === null) meta.delete(ACTIVE);
        else if (change.active !== undefined) meta.put(change.active, ACTIVE);
      } catch (error) {
        void done.catch(() => undefined);
        try {
          transaction.abort();
        } catch {
          // Already ended.
        }
        throw error;
      }
      await done;
    },
  };
}
