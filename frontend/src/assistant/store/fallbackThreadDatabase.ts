import { OpenFailure } from "./openDatabase.ts";
import type { StoredRows, ThreadDatabase } from "./threadDatabase.ts";

// The thread database, or, for the page's life, another one when it cannot be opened: the rows
// read from there carry the notice of why.

export function withFallback(
  primary: ThreadDatabase,
  fallback: () => ThreadDatabase,
): ThreadDatabase {
  let current = primary;
  return {
    read: async (): Promise<StoredRows> => {
      try {
        return await primary.read();
      } catch (error) {
        if (!(error instanceof OpenFailure)) throw error;
        current = fallback();
        return { ...(await current.read()), notice: error.notice };
      }
    },
    write: (change) => current.write(change),
    get inLocalStorage() {
      return current.inLocalStorage === true;
    },
  };
}
