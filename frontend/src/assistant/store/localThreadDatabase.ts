import type { StoreKeys } from "./storage.ts";
import type { RowChange, ThreadDatabase } from "./threadDatabase.ts";
import type { AiStorage } from "./types.ts";

// Where the engine has no IndexedDB: the threads as one JSON map under the threads key of local
// storage and the active id under the active key, as earlier versions kept them.

function parse(text: string | null | undefined): unknown {
  if (typeof text !== "string") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function localThreadDatabase(storage: AiStorage | null, keys: StoreKeys): ThreadDatabase {
  // Each stored thread's JSON text, as last written.
  let rows = new Map<string, string>();

  const read = () => {
    let map: unknown;
    let active: unknown;
    try {
      map = parse(storage?.getItem(keys.threads));
      active = parse(storage?.getItem(keys.active));
    } catch {
      return { threads: [], active: undefined };
    }
    const entries =
      typeof map === "object" && map !== null && !Array.isArray(map) ? Object.entries(map) : [];
    rows = new Map(entries.map(([id, value]) => [id, JSON.stringify(value)]));
    return { threads: entries, active };
  };

  const write = (change: RowChange) => {
    const next = change.clear ? new Map<string, string>() : new Map(rows);
    for (const id of change.remove) next.delete(id);
    for (const [id, json] of change.put) next.set(id, json);
    if (next.size === 0) storage?.removeItem(keys.threads);
    else {
      const entries = [...next].map(([id, json]) => `${JSON.stringify(id)}:${json}`);
      storage?.setItem(keys.threads, `{${entries.join(",")}}`);
    }
    rows = next;
    const active = change.clear && change.active === undefined ? null : change.active;
    if (active === null) storage?.removeItem(keys.active);
    else if (active !== undefined) storage?.setItem(keys.active, JSON.stringify(active));
  };

  return { read, write, inLocalStorage: true };
}
