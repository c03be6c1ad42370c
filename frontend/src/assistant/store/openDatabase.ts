import type { ThreadStorageNotice } from "./storageNotices.ts";

// Opening the thread database. One left by a newer version is never touched; one the engine
// cannot open (a damaged file) is removed and made anew, since nothing of it can be read.

const THREADS = "threads";
const META = "meta";
const VERSION = 1;

export const STORES = { threads: THREADS, meta: META } as const;

/** The database could not be opened; the notice says what became of it. */
export class OpenFailure extends Error {
  readonly notice: ThreadStorageNotice;

  constructor(notice: ThreadStorageNotice, cause: unknown) {
    super(`The thread database could not be opened (${notice}).`, { cause });
    this.name = "OpenFailure";
    this.notice = notice;
  }
}

export interface OpenedDatabase {
  database: IDBDatabase;
  /** The database was removed and made anew. */
  replaced: boolean;
}

function errorName(error: unknown): unknown {
  return typeof error === "object" && error !== null ? (error as { name?: unknown }).name : error;
}

function openAt(factory: IDBFactory, name: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name, VERSION);
    request.onupgradeneeded = () => {
      const database = request.result;
      if (!database.objectStoreNames.contains(THREADS)) database.createObjectStore(THREADS);
      if (!database.objectStoreNames.contains(META)) database.createObjectStore(META);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function remove(factory: IDBFactory, name: string): Promise<void> {
  return new Promise((resolve, reject) => {
    // A blocked removal goes on once the other connections close.
    const request = factory.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
  });
}

/** The database of that name; rejects with an OpenFailure when it cannot be had. */
export async function openThreadDatabase(
  factory: IDBFactory,
  name: string,
): Promise<OpenedDatabase> {
  try {
    return { database: await openAt(factory, name), replaced: false };
  } catch (error) {
    const kind = errorName(error);
    if (kind === "VersionError") throw new OpenFailure("newer-database", error);
    if (kind !== "UnknownError") throw new OpenFailure("database-unopened", error);
  }
  try {
    await remove(factory, name);
    return { database: await openAt(factory, name), replaced: true };
  } catch (error) {
    throw new OpenFailure("database-unopened", error);
  }
}
