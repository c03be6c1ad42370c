import type { AiThread } from "../types.ts";
import {
  isStorageFull,
  type RowChange,
  type StoredRows,
  type ThreadDatabase,
} from "./threadDatabase.ts";

// Writes what the store keeps into its database: only the threads whose text changed, one write
// at a time, the requests made meanwhile folded into the next. A full storage has the oldest
// thread dropped (never the newest) and the write tried again.

/** The threads to store, newest first, and the active id to store with them. */
export interface StoredSelection {
  threads: AiThread[];
  active: string | null;
}

export interface ThreadWriterParts {
  database: ThreadDatabase;
  select: (activeId: string) => StoredSelection;
  threadJson: (thread: AiThread) => string;
  /** Drops the oldest thread it may of the refused selection; false when none may go. */
  dropOldest: (refused: StoredSelection) => boolean;
  /** After a write that went through, or found nothing to change. */
  onStored: () => void;
}

export interface ThreadWriter {
  /** From now on writes go out; `rows` is what the database held. */
  start: (rows: StoredRows) => void;
  /** Writes what the store keeps, the named thread stored as the active one. */
  request: (activeId: string) => void;
  /** The next write empties the database first. */
  clear: () => void;
  /** Settles once no write is asked for or under way. */
  settled: () => Promise<void>;
}

export function createThreadWriter(parts: ThreadWriterParts): ThreadWriter {
  const { database } = parts;
  // What the database holds as far as this page knows: each row's text, and the active id.
  let written = new Map<string, string>();
  let writtenActive: string | null | undefined;
  let started = false;
  let clearNext = false;
  let wanted: string | undefined;
  let writing = false;
  let waiters: (() => void)[] = [];

  const changeFor = (selection: StoredSelection): RowChange => {
    const clear = clearNext;
    const kept = new Set<string>();
    const put: [string, string][] = [];
    for (const thread of selection.threads) {
      kept.add(thread.id);
      const json = parts.threadJson(thread);
      if (clear || written.get(thread.id) !== json) put.push([thread.id, json]);
    }
    const remove = clear ? [] : [...written.keys()].filter((id) => !kept.has(id));
    const change: RowChange = { clear, put, remove };
    if (clear || selection.active !== writtenActive) change.active = selection.active;
    return change;
  };

  const isEmpty = (change: RowChange) =>
    !change.clear && change.put.length === 0 && change.remove.length === 0 && !("active" in change);

  const stored = (change: RowChange) => {
    if (change.clear) written = new Map();
    for (const id of change.remove) written.delete(id);
    for (const [id, json] of change.put) written.set(id, json);
    if (change.active !== undefined) writtenActive = change.active;
    parts.onStored();
  };

  const refused = (error: unknown, change: RowChange, selection: StoredSelection, id: string) => {
    clearNext ||= change.clear;
    if (isStorageFull(error) && parts.dropOldest(selection)) wanted ??= id;
    // Any other refusal keeps the memory copy; the next change writes again.
  };

  /** One write; a promise while the database answers later. */
  const writeOnce = (id: string): Promise<void> | undefined => {
    const selection = parts.select(id);
    const change = changeFor(selection);
    clearNext = false;
    if (isEmpty(change)) {
      parts.onStored();
      return undefined;
    }
    let pending: void | Promise<void>;
    try {
      pending = database.write(change);
    } catch (error) {
      refused(error, change, selection, id);
      return undefined;
    }
    if (!(pending instanceof Promise)) {
      stored(change);
      return undefined;
    }
    return pending.then(
      () => stored(change),
      (error: unknown) => refused(error, change, selection, id),
    );
  };

  const pump = () => {
    while (started && !writing && wanted !== undefined) {
      const id = wanted;
      wanted = undefined;
      const pending = writeOnce(id);
      if (pending !== undefined) {
        writing = true;
        void pending.then(() => {
          writing = false;
          pump();
        });
        return;
      }
    }
    if (!writing && wanted === undefined) {
      const settledNow = waiters;
      waiters = [];
      for (const resolve of settledNow) resolve();
    }
  };

  return {
    start: (rows) => {
      written = new Map(
        rows.threads.map(([id, value]) => [id, typeof value === "string" ? value : ""]),
      );
      writtenActive =
        typeof rows.active === "string"
          ? rows.active
          : rows.active === undefined
            ? null
            : undefined;
      started = true;
      pump();
    },
    request: (activeId) => {
      wanted = activeId;
      pump();
    },
    clear: () => {
      clearNext = true;
    },
    settled: () =>
      new Promise((resolve) => {
        waiters.push(resolve);
        pump();
      }),
  };
}
