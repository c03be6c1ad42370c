// What the user is told of where the conversations are kept: each notice at most once in the
// page's life; one that comes before anyone listens waits for the first listener.

export type ThreadStorageNotice =
  /** A full storage: the oldest threads were removed so the newest could be stored. */
  | "oldest-removed"
  /** A full storage refused a conversation however it was tried. */
  | "not-stored"
  /** The database was left by a newer version: untouched, the threads are kept apart. */
  | "newer-database"
  /** The database could not be opened: it was removed and made anew. */
  | "database-replaced"
  /** The database could not be opened nor made anew: the threads are kept apart. */
  | "database-unopened";

export interface Notices {
  tell: (notice: ThreadStorageNotice) => void;
  listen: (listener: (notice: ThreadStorageNotice) => void) => () => void;
}

export function createNotices(): Notices {
  const told = new Set<ThreadStorageNotice>();
  let waiting: ThreadStorageNotice[] = [];
  const listeners = new Set<(notice: ThreadStorageNotice) => void>();

  const deliver = () => {
    const [listener] = listeners;
    if (listener === undefined) return;
    const now = waiting;
    waiting = [];
    for (const notice of now) listener(notice);
  };

  return {
    tell: (notice) => {
      if (told.has(notice)) return;
      told.add(notice);
      waiting.push(notice);
      deliver();
    },
    listen: (listener) => {
      listeners.add(listener);
      deliver();
      return () => void listeners.delete(listener);
    },
  };
}
