import { fnv1a32 } from "../fnv1a.ts";

/** "sch-" and the FNV-1a of the provider and the sorted, normalised table names. */
export function schemaFingerprint(provider: string, tableNames: string[]): string {
  const names = tableNames.map((name) => name.trim().toLowerCase()).sort();
  return `sch-${fnv1a32([provider, ...names].join("\n"))}`;
}
