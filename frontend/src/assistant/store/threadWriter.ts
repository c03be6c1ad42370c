import type { AiThread } from "../types.ts";
import { fitted, nextCut, outgrows, type StorageFit, type TextCut } from "./storageFit.ts";
import {
  isStorageFull,
  type RowChange,
  type StoredRows,
  type ThreadDatabase,
} from "./threadDatabase.ts";

// Writes what the store keeps into its database: only the threads whose text changed, one write
// at a time, the requests made meanwhile folded into the next. A write refused by a full storage
// is tried again without the oldest threads, one more each time, while some may go; when even
// that is refused, leaving threads out cannot make it fit: it is tried with every thread and its
// longest answer cut, shorter each time. The memory copy follows only a write that went through.

/** The threads to store, newest first, and the active id to store with them. */
export interface StoredSelection {
  threads: AiThread[];
  active: string | null;
}

export interface ThreadWriterParts {
  database: ThreadDatabase;
  select: (activeId: string) => StoredSelection;
  threadJson: (thread: AiThread) => string;
  /** The oldest thread of the selection that may be left out, besides those already out. */
  nextToLeaveOut: (selection: StoredSelection, leftOut: readonly string[]) => string | undefined;
  /** A write that went through only with threads left out or an answer cut. */
  onFitted: (fit: StorageFit) => void;
  /** A full storage refused the write however it was tried. */
  onUnstored: () => void;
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
  // How the write refused last is tried again; null when it was not refused as full.
  let fit: StorageFit | null = null;
  // The last answer stored cut: while it streams on, it is cut again at once.
  let lastCut: TextCut | undefined;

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

  const stored = (change: RowChange, made: StorageFit | null) => {
    if (change.clear) written = new Map();
    for (const id of change.remove) written.delete(id);
    for (const [id, json] of change.put) written.set(id, json);
    if (change.active !== undefined) writtenActive = change.active;
    fit = null;
    if (made?.cut !== undefined) lastCut = made.cut;
    if (made !== null && (made.leftOut.length > 0 || made.cut !== undefined)) parts.onFitted(made);
    parts.onStored();
  };

  /** The next way to try a write refused as full; null when there is none. */
  const refit = (selection: StoredSelection, change: RowChange): StorageFit | null => {
    const putIds = new Set(change.put.map(([id]) => id));
    if (fit === null && lastCut !== undefined && outgrows(selection.threads, lastCut)) {
      return { leftOut: [], cut: lastCut };
    }
    const tried = fit ?? { leftOut: [] };
    if (tried.cut === undefined) {
      const next = parts.nextToLeaveOut(selection, tried.leftOut);
      if (next !== undefined) return { leftOut: [...tried.leftOut, next] };
    }
    const cut = nextCut(selection.threads, putIds, tried.cut);
    return cut === undefined ? null : { leftOut: [], cut };
  };

  const refused = (error: unknown, change: RowChange, selection: StoredSelection, id: string) => {
    clearNext ||= change.clear;
    // Any other refusal keeps the memory copy; the next change writes again.
    fit = isStorageFull(error) ? refit(selection, change) : null;
    if (fit !== null) wanted ??= id;
    else if (isStorageFull(error)) parts.onUnstored();
  };

  /** One write; a promise while the database answers later. */
  const writeOnce = (id: string): Promise<void> | undefined => {
    const selection = parts.select(id);
    const using = fit;
    const change = changeFor(using === null ? selection : fitted(selection, using));
    clearNext = false;
    // Nothing to change: the rows already hold what the fit would store.
    if (isEmpty(change)) {
      stored(change, using);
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
      stored(change, using);
      return undefined;
    }
    return pending.then(
      () => stored(change, using),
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
