// An IndexedDB factory in memory for the store's tests: databases by name with their version and
// object stores, each answer a turn later as the engine's are. A database marked damaged cannot
// be opened (as a file overwritten on disk) until it is deleted.

type Rows = Map<string, unknown>;

export interface HeldDatabase {
  version: number;
  stores: Map<string, Rows>;
  damaged?: boolean;
}

interface Handlers {
  onsuccess?: (() => void) | null;
  onerror?: (() => void) | null;
  onupgradeneeded?: (() => void) | null;
  result?: unknown;
  error?: DOMException | null;
}

const later = (then: () => void) => void setTimeout(then, 0);

function answered(value: () => unknown): Handlers {
  const request: Handlers = {};
  queueMicrotask(() => {
    request.result = value();
    request.onsuccess?.();
  });
  return request;
}

function objectStore(rows: Rows) {
  return {
    getAllKeys: () => answered(() => [...rows.keys()]),
    getAll: () => answered(() => [...rows.values()]),
    get: (key: string) => answered(() => rows.get(key)),
    put: (value: unknown, key: string) => answered(() => void rows.set(key, value)),
    delete: (key: string) => answered(() => void rows.delete(key)),
    clear: () => answered(() => rows.clear()),
  };
}

function connection(held: HeldDatabase) {
  return {
    objectStoreNames: { contains: (name: string) => held.stores.has(name) },
    createObjectStore: (name: string) => void held.stores.set(name, new Map()),
    transaction: () => {
      const transaction = {
        oncomplete: null as (() => void) | null,
        onabort: null as (() => void) | null,
        error: null,
        objectStore: (name: string) => objectStore(held.stores.get(name) as Rows),
        abort: () => undefined,
      };
      later(() => transaction.oncomplete?.());
      return transaction;
    },
    close: () => undefined,
    onversionchange: null,
    onclose: null,
  };
}

export class FakeIndexedDb {
  databases = new Map<string, HeldDatabase>();
  /** Every open and delete asked for: "open NAME VERSION", "delete NAME". */
  calls: string[] = [];
  /** A delete that fails, as where the engine cannot remove the files. */
  deleteFails = false;

  open(name: string, version = 1): Handlers {
    this.calls.push(`open ${name} ${version}`);
    const request: Handlers = {};
    later(() => {
      const found = this.databases.get(name);
      const failure = found?.damaged
        ? new DOMException("Unable to open database file on disk", "UnknownError")
        : found !== undefined && found.version > version
          ? new DOMException("The requested version is lower than the stored one.", "VersionError")
          : null;
      if (failure !== null) {
        request.error = failure;
        request.onerror?.();
        return;
      }
      const held = found ?? { version: 0, stores: new Map<string, Rows>() };
      this.databases.set(name, held);
      request.result = connection(held);
      if (held.version < version) {
        held.version = version;
        request.onupgradeneeded?.();
      }
      request.onsuccess?.();
    });
    return request;
  }

  deleteDatabase(name: string): Handlers {
    this.calls.push(`delete ${name}`);
    const request: Handlers = {};
    later(() => {
      if (this.deleteFails) {
        request.error = new DOMException("The files could not be removed.", "UnknownError");
        request.onerror?.();
        return;
      }
      this.databases.delete(name);
      request.onsuccess?.();
    });
    return request;
  }

  /** As the engine's factory. */
  asFactory(): IDBFactory {
    return this as unknown as IDBFactory;
  }
}
