import {
  isPaidValueEvent,
  PAID_VALUE_CONTRACT_VERSION,
  PAID_VALUE_SCHEMA_VERSION,
} from "./contract.ts";
import {
  buildReceipt,
  checkReceipt,
  isOpaqueUuid,
  isPlainRecord,
  type ValueReceipt,
} from "./receipt.ts";

// The content-free record of delivered outcomes kept on this device: one JSON document in the
// key-value store, checked on every write and again on load.

export interface HistoryStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface PaidValueIdentity {
  distinctId: string;
  workspaceId: string;
}

export type RecordAnswer =
  { ok: true; receipt: ValueReceipt; duplicate: boolean } | { ok: false; reason: string };

export type DeleteRequest =
  | { scope: "all" }
  | { scope: "actor"; distinctId: string }
  | { scope: "workspace"; workspaceId: string };

export interface DeleteAnswer {
  deletedCount: number;
  ok: boolean;
}

export interface PaidValueExport {
  schemaVersion: typeof PAID_VALUE_SCHEMA_VERSION;
  contractVersion: typeof PAID_VALUE_CONTRACT_VERSION;
  exportedAt: string;
  source: string;
  receipts: readonly ValueReceipt[];
}

export interface PaidValueHistory {
  getIdentity(): PaidValueIdentity;
  /** The receipts newest first; the same array until the next write. */
  getSnapshot(): readonly ValueReceipt[];
  subscribe(listener: () => void): () => void;
  record(event: string, properties: Record<string, unknown>): RecordAnswer;
  append(receipt: unknown): RecordAnswer;
  delete(request: DeleteRequest): DeleteAnswer;
  export(at?: Date): PaidValueExport;
  exportJson(at?: Date): string;
}

export interface PaidValueHistoryOptions {
  namespace: string;
  storage: HistoryStorage;
  idFactory?: () => string;
  clock?: () => Date;
}

const NAMESPACE = /^[a-z][a-z0-9-]{0,39}$/;
const PERSIST_FAILED = "paid-value history could not be persisted";

export function paidValueHistoryKey(namespace: string): string {
  return `aldrem:${namespace}:paid-value-history-v1`;
}

function randomHex(): string {
  return Math.floor(Math.random() * 16).toString(16);
}

/** A version-4 UUID: the platform's when it has one, else the pattern filled at random. */
export function defaultIdFactory(): string {
  try {
    if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
      return crypto.randomUUID();
    }
  } catch {
    // fall through to the pattern
  }
  return "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".replace(/[xy]/g, (digit) =>
    digit === "x" ? randomHex() : (8 + Math.floor(Math.random() * 4)).toString(16),
  );
}

interface Loaded {
  identity: PaidValueIdentity;
  receipts: ValueReceipt[];
}

function readDocument(storage: HistoryStorage, key: string): Record<string, unknown> {
  try {
    const text = storage.getItem(key);
    if (text === null) return {};
    const parsed: unknown = JSON.parse(text);
    return isPlainRecord(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function load(storage: HistoryStorage, key: string, newId: () => string): Loaded {
  const document = readDocument(storage, key);
  const stored = isPlainRecord(document.identity) ? document.identity : {};
  const identity = {
    distinctId: isOpaqueUuid(stored.distinctId) ? stored.distinctId : newId(),
    workspaceId: isOpaqueUuid(stored.workspaceId) ? stored.workspaceId : newId(),
  };
  const receipts: ValueReceipt[] = [];
  const taken = new Set<string>();
  for (const item of Array.isArray(document.receipts) ? document.receipts : []) {
    const check = checkReceipt(item);
    if (!check.ok || taken.has(check.receipt.eventId)) continue;
    taken.add(check.receipt.eventId);
    receipts.push(check.receipt);
  }
  return { identity, receipts };
}

/** Newest first; among receipts of the same instant the later one first. */
function sortNewestFirst(receipts: readonly ValueReceipt[]): readonly ValueReceipt[] {
  const sorted = [...receipts]
    .reverse()
    .sort((a, b) => Date.parse(b.occurredAt) - Date.parse(a.occurredAt));
  return Object.freeze(sorted);
}

/** Which receipts a delete keeps; null for a request of no known scope. */
function retainedBy(request: DeleteRequest): ((receipt: ValueReceipt) => boolean) | null {
  if (typeof request !== "object" || request === null) return null;
  switch (request.scope) {
    case "all":
      return () => false;
    case "actor": {
      const { distinctId } = request;
      return (receipt) => receipt.distinctId !== distinctId;
    }
    case "workspace": {
      const { workspaceId } = request;
      return (receipt) => receipt.workspaceId !== workspaceId;
    }
    default:
      return null;
  }
}

export function createPaidValueHistory(options: PaidValueHistoryOptions): PaidValueHistory {
  const { namespace, storage, idFactory = defaultIdFactory, clock = () => new Date() } = options;
  if (typeof namespace !== "string" || !NAMESPACE.test(namespace)) {
    throw new Error("paid-value history namespace must be a stable lowercase key");
  }
  const key = paidValueHistoryKey(namespace);
  const loaded = load(storage, key, () => {
    const id = idFactory();
    if (!isOpaqueUuid(id)) {
      throw new Error("paid-value history idFactory must return an opaque UUID");
    }
    return id;
  });
  const identity = loaded.identity;
  let receipts = loaded.receipts;
  let snapshot = sortNewestFirst(receipts);
  const listeners = new Set<() => void>();

  const write = (next: ValueReceipt[]): boolean => {
    const document = {
      schemaVersion: PAID_VALUE_SCHEMA_VERSION,
      identity: { distinctId: identity.distinctId, workspaceId: identity.workspaceId },
      receipts: next,
    };
    try {
      storage.setItem(key, JSON.stringify(document));
    } catch {
      return false;
    }
    receipts = next;
    snapshot = sortNewestFirst(next);
    for (const listener of [...listeners]) {
      try {
        listener();
      } catch {
        // one listener's fault must not undo the write or skip the others
      }
    }
    return true;
  };

  const append = (value: unknown): RecordAnswer => {
    const check = checkReceipt(value);
    if (!check.ok) return check;
    return appendChecked(check.receipt);
  };

  const appendChecked = (receipt: ValueReceipt): RecordAnswer => {
    const stored = receipts.find((item) => item.eventId === receipt.eventId);
    if (stored !== undefined) {
      return JSON.stringify(stored) === JSON.stringify(receipt)
        ? { ok: true, receipt: stored, duplicate: true }
        : { ok: false, reason: "paid-value eventId conflicts with an existing receipt" };
    }
    if (!write([...receipts, receipt])) return { ok: false, reason: PERSIST_FAILED };
    return { ok: true, receipt, duplicate: false };
  };

  const record = (event: string, properties: Record<string, unknown>): RecordAnswer => {
    if (!isPaidValueEvent(event)) {
      return { ok: false, reason: "paid-value receipt event is unknown" };
    }
    if (!isPlainRecord(properties)) {
      return { ok: false, reason: "paid-value receipt properties must be an object" };
    }
    let eventId: unknown;
    let occurredAt: unknown;
    try {
      eventId = idFactory();
    } catch {
      eventId = undefined;
    }
    try {
      occurredAt = clock().toISOString();
    } catch {
      occurredAt = undefined;
    }
    const built = buildReceipt({ eventId, occurredAt, event, properties, ...identity });
    return built.ok ? appendChecked(built.receipt) : built;
  };

  const remove = (request: DeleteRequest): DeleteAnswer => {
    const keep = retainedBy(request);
    if (keep === null) return { deletedCount: 0, ok: false };
    const before = receipts.length;
    const retained = receipts.filter(keep);
    if (!write(retained)) return { deletedCount: 0, ok: false };
    return { deletedCount: before - retained.length, ok: true };
  };

  const exportDocument = (at?: Date): PaidValueExport => {
    const instant = at instanceof Date && !Number.isNaN(at.getTime()) ? at : clock();
    return {
      schemaVersion: PAID_VALUE_SCHEMA_VERSION,
      contractVersion: PAID_VALUE_CONTRACT_VERSION,
      exportedAt: instant.toISOString(),
      source: namespace,
      receipts: snapshot,
    };
  };

  return {
    getIdentity: () => ({ ...identity }),
    getSnapshot: () => snapshot,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    record,
    append,
    delete: remove,
    export: exportDocument,
    exportJson: (at) => `${JSON.stringify(exportDocument(at), null, 2)}\n`,
  };
}
