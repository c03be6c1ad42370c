import { getProfiles, getSchema, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { Schema } from "../../shared/population/types.ts";

/** Whether an answer of `getSchema` says that the Bridge holds no schema at all. */
function holdsNone(result: BridgeResult<Schema>): boolean {
  if (result.success) return result.data === undefined || result.data === null;
  return result.error?.code === "NOT_FOUND";
}

/** The text of a value with its object keys sorted, so that key order does not count. */
function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, item: unknown) =>
    typeof item === "object" && item !== null && !Array.isArray(item)
      ? Object.fromEntries(Object.entries(item).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : item,
  );
}

function sameSchema(a: Schema, b: Schema | null): boolean {
  if (b === null) return false;
  return (
    canonical([a.tables, a.relationships, a.mermaidDiagram ?? null]) ===
    canonical([b.tables, b.relationships, b.mermaidDiagram ?? null])
  );
}

async function followSchema(): Promise<void> {
  const shownBefore = useCorvaneStore.getState().schema;
  const result = await getSchema();
  const store = useCorvaneStore.getState();
  // A schema chosen while this request ran is newer than its answer.
  if (store.schema !== shownBefore) return;
  if (holdsNone(result)) {
    store.setSchema(null);
    store.setConnected(false);
    store.setActiveSchemaName(null);
    store.setSelectedTable(null);
    return;
  }
  if (!result.success || !result.data || sameSchema(result.data, shownBefore)) return;
  // Another schema than the one shown, and from where is not known.
  store.setSchema(result.data);
  store.setConnected(true);
  store.setActiveSchemaName(null);
}

async function followProfiles(): Promise<void> {
  const result = await getProfiles();
  if (!result.success || !Array.isArray(result.data)) return;
  const store = useCorvaneStore.getState();
  const names = result.data.map((profile) => profile.name);
  store.setProfiles(result.data);
  if (store.selectedProfile !== null && !names.includes(store.selectedProfile)) {
    store.setSelectedProfile(null);
  }
}

/**
 * Reads again what the Bridge holds, for when it has come back: the shown schema stays with its
 * name while the Bridge holds the same one; another schema replaces it without a name; none
 * clears the schema, its name and the selected table. The learned profiles become the Bridge's,
 * and a chosen profile that it no longer holds is dropped. A read that fails changes nothing.
 */
export async function followBridgeSchema(): Promise<void> {
  await Promise.all([followSchema(), followProfiles()]);
}
