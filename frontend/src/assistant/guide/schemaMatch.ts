// Whether the plan of a dry run (the tables of the last generated population) fits the target
// the dry run inspected: a plan for another schema is never disclosed for consent.

import { countOf, formatCount } from "../../kit/numbers.ts";
import type { SeedReport } from "../../shared/population/types.ts";

/** A dry run's answer with the tables the Bridge found at the target. */
interface InspectedReport extends SeedReport {
  targetTables?: unknown;
}

const plain = (name: string) => name.trim().toLowerCase();

function namesText(names: string[]): string {
  const shown = names.slice(0, 3).join(", ");
  return names.length > 3 ? `${shown} and ${formatCount(names.length - 3)} more` : shown;
}

/** Why the plan cannot go to the target, or null when every planned table is one of its tables
 * (or the answer names no inspected tables). */
export function planMismatch(report: SeedReport): string | null {
  const inspected = (report as InspectedReport).targetTables;
  if (!Array.isArray(inspected)) return null;
  const target = new Set(
    inspected.filter((name): name is string => typeof name === "string").map(plain),
  );
  const planned = (report.tableRowCounts ?? []).map((count) => count.tableName);
  const missing = planned.filter((name) => !target.has(plain(name)));
  if (missing.length === 0) return null;
  const tables = (n: number) => countOf(n, "table");
  return (
    `The last generated population is for another schema: ${formatCount(missing.length)} of its ` +
    `${tables(planned.length)} ${missing.length === 1 ? "is" : "are"} not in the target ` +
    `(${namesText(missing)}), which has ${tables(target.size)}. Generate a population from ` +
    `the target's schema, then fingerprint the target again.`
  );
}
