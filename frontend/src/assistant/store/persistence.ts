import type { StoreApi } from "zustand";
import type { AiThread, HistoryPolicy } from "../types.ts";
import type { StoreClock } from "./clock.ts";
import {
  activeOf,
  mergeThreads,
  readMap,
  readRows,
  startingThreads,
  type StartingThreads,
} from "./load.ts";
import { keepsNothing, pruneThreads } from "./policy.ts";
import type { JsonStorage, StoreKeys } from "./storage.ts";
import type { StoredRows, ThreadDatabase } from "./threadDatabase.ts";
import { withCut, type StorageFit } from "./storageFit.ts";
import { createNotices, type ThreadStorageNotice } from "./storageNotices.ts";
import { createThreadWriter, type StoredSelection } from "./threadWriter.ts";
import type { AiStoreState } from "./types.ts";

// The store's threads in their database: read once (what local storage held is moved there),
// merged with what the user did while they were read, then written as they change.

export interface ThreadStorage {
  /** Settles once the stored threads are in memory. */
  hydrated: Promise<void>;
  /** Settles once every write asked for so far has ended, stored or refused. */
  settled: () => Promise<void>;
  /**
   * Tells the listener what the user should know of where the threads are kept: each notice
   * once, also one that came before the listener.
   */
  onNotice: (listener: (notice: ThreadStorageNotice) => void) => () => void;
}

export interface PersistenceParts {
  database: ThreadDatabase;
  /** Local storage, where earlier versions kept the threads. */
  legacy: JsonStorage;
  keys: StoreKeys;
  clock: StoreClock;
  get: StoreApi<AiStoreState>["getState"];
  set: StoreApi<AiStoreState>["setState"];
  select: (activeId: string) => StoredSelection;
  threadJson: (thread: AiThread) => string;
  /** Hears each thread read from its row with the row's text, so it is not made again. */
  storedJson: (thread: AiThread, json: string) => void;
  onRowsArrived?: () => void;
  /** The user's policy once it was applied; null until then. */
  appliedPolicy: () => HistoryPolicy | null;
}

export interface ThreadPersistence {
  storage: ThreadStorage;
  /** The state to start with: the stored threads, or one new thread while they are read. */
  starting: StartingThreads;
  isHydrated: () => boolean;
  persist: (activeId: string) => void;
  /** Removes every stored thread and the active id. */
  clear: () => void;
}

const NO_ROWS: StoredRows = { threads: [], active: undefined };

function readSafely(database: ThreadDatabase): StoredRows | Promise<StoredRows> {
  try {
    const rows = database.read();
    return rows instanceof Promise ? rows.catch(() => NO_ROWS) : rows;
  } catch {
    return NO_ROWS;
  }
}

/** The memory copy once the stored threads arrive: what the user did meanwhile stays. */
function withStored(
  memory: StartingThreads,
  placeholderId: string,
  stored: Record<string, AiThread>,
  storedActive: unknown,
): StartingThreads {
  if (Object.keys(stored).length === 0) {
    return { threads: memory.threads, activeThreadId: memory.activeThreadId };
  }
  const own = { ...memory.threads };
  const placeholder = own[placeholderId];
  // The thread made to start with counts only once something was said in it.
  if (placeholder !== undefined && placeholder.messages.length === 0) delete own[placeholderId];
  const threads = { ...stored, ...own };
  if (threads[memory.activeThreadId] !== undefined) {
    return { threads, activeThreadId: memory.activeThreadId };
  }
  const activeThreadId = activeOf(threads, storedActive) as string;
  // A posture chosen before the threads arrived goes to the thread the user now sees.
  if (placeholder !== undefined && placeholder.mode !== "ask") {
    threads[activeThreadId] = { ...threads[activeThreadId], mode: placeholder.mode };
  }
  return { threads, activeThreadId };
}

export function createThreadPersistence(parts: PersistenceParts): ThreadPersistence {
  const { database, legacy, keys, clock, get, set } = parts;
  let hydrated = false;
  let discardStored = false;
  let moving = false;
  let pendingActive: string | undefined;
  const notices = createNotices();

  /** The oldest thread that may go: never the newest, the active one or a background run's. */
  const nextToLeaveOut = (selection: StoredSelection, leftOut: readonly string[]) => {
    const { activeThreadId, backgroundRun } = get();
    const spared = new Set([activeThreadId, selection.active, backgroundRun?.threadId, ...leftOut]);
    return selection.threads
      .slice(1)
      .filter((thread) => !spared.has(thread.id))
      .at(-1)?.id;
  };

  /** The memory copy as the fitted write stored it. */
  const fittedInMemory = ({ leftOut, cut }: StorageFit) => {
    const { activeThreadId, backgroundRun } = get();
    set((state) => {
      const threads = { ...state.threads };
      // One the user turned to meanwhile stays, and is written with the next change.
      for (const id of leftOut) {
        if (id !== activeThreadId && id !== backgroundRun?.threadId) delete threads[id];
      }
      const cutThread = cut === undefined ? undefined : threads[cut.threadId];
      if (cut !== undefined && cutThread !== undefined) {
        threads[cut.threadId] = withCut(cutThread, cut);
      }
      return { threads };
    });
    if (leftOut.length > 0) notices.tell("oldest-removed");
  };

  const writer = createThreadWriter({
    database,
    select: parts.select,
    threadJson: parts.threadJson,
    nextToLeaveOut,
    onFitted: fittedInMemory,
    onUnstored: () => notices.tell("not-stored"),
    onStored: () => {
      if (!moving) return;
      moving = false;
      legacy.remove(keys.threads);
      legacy.remove(keys.active);
    },
  });

  /** What local storage still holds from an earlier version. */
  const takeLegacy = () => {
    if (database.inLocalStorage || !(legacy.has(keys.threads) || legacy.has(keys.active))) {
      return { threads: undefined, active: undefined };
    }
    moving = true;
    return { threads: legacy.read(keys.threads), active: legacy.read(keys.active) };
  };

  const storedThreads = (rows: StoredRows) => {
    parts.onRowsArrived?.();
    if (rows.notice !== undefined) notices.tell(rows.notice);
    const moved = takeLegacy();
    if (discardStored) return { threads: {}, active: undefined };
    const nowMs = clock.nowMs();
    const threads = mergeThreads(
      readRows(rows, nowMs, parts.storedJson),
      readMap(moved.threads, nowMs),
    );
    const named = typeof rows.active === "string" && threads[rows.active] !== undefined;
    return { threads, active: named ? rows.active : moved.active };
  };

  const rows = readSafely(database);
  let starting: StartingThreads;
  let hydration: Promise<void>;
  if (!(rows instanceof Promise)) {
    const stored = storedThreads(rows);
    starting = startingThreads(stored.threads, stored.active, clock);
    hydrated = true;
    writer.start(rows);
    hydration = Promise.resolve();
    if (moving) queueMicrotask(() => writer.request(get().activeThreadId));
  } else {
    starting = startingThreads({}, undefined, clock);
    const placeholderId = starting.activeThreadId;
    hydration = rows.then((arrived) => {
      const stored = storedThreads(arrived);
      const policy = parts.appliedPolicy();
      const kept =
        policy === null || keepsNothing(policy)
          ? stored.threads
          : pruneThreads(stored.threads, policy, clock.nowMs());
      set((state) => withStored(state, placeholderId, kept, stored.active));
      hydrated = true;
      writer.start(arrived);
      const state = get();
      if (pendingActive !== undefined || moving) {
        const named = pendingActive !== undefined && state.threads[pendingActive] !== undefined;
        writer.request(named ? (pendingActive as string) : state.activeThreadId);
      }
    });
  }

  return {
    starting,
    isHydrated: () => hydrated,
    persist: (activeId) => {
      if (hydrated) writer.request(activeId);
      else pendingActive = activeId;
    },
    clear: () => {
      legacy.remove(keys.threads);
      legacy.remove(keys.active);
      moving = false;
      if (!hydrated) discardStored = true;
      writer.clear();
    },
    storage: {
      hydrated: hydration,
      settled: () => hydration.then(writer.settled),
      onNotice: notices.listen,
    },
  };
}
