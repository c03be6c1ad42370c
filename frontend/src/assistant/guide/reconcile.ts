// Whether a seed's confirmed row counts and foreign-key checks match the approved dry run.

import { countOf, formatCount, nounFor } from "../../kit/numbers.ts";
import type { SeedReport } from "../../shared/population/types.ts";

export interface SeedOutcome {
  resolved: boolean;
  plannedRows: number;
  seededRows: number;
  text: string;
}

const sumRows = (report: SeedReport) =>
  (report.tableRowCounts ?? []).reduce((sum, count) => sum + count.rows, 0);

function mismatch(planned: SeedReport, confirmed: SeedReport): string | null {
  const counts = confirmed.tableRowCounts ?? [];
  for (const table of planned.tableRowCounts ?? []) {
    const match = counts.find((count) => count.tableName === table.tableName);
    if (match === undefined) return `table ${table.tableName} has no confirmed count`;
    if (match.rows !== table.rows) {
      return `table ${table.tableName} confirmed ${countOf(match.rows, "row")}, plan approved ${formatCount(table.rows)}`;
    }
  }
  const failed = (confirmed.fkIntegrity ?? []).find((check) => !check.passed);
  if (failed === undefined) return null;
  const n = failed.violationCount;
  return `FK check ${failed.constraintName} (${failed.fromTable} → ${failed.toTable}) reported ${countOf(n, "violation")}`;
}

export function reconcileSeed(planned: SeedReport, confirmed: SeedReport): SeedOutcome {
  const plannedRows = sumRows(planned);
  const seededRows = sumRows(confirmed);
  const detail = mismatch(planned, confirmed);
  const text =
    detail === null
      ? `Seed reconciled — ${countOf(seededRows, "database-confirmed row")} ${nounFor(seededRows, "matches", "match")} the approved plan.`
      : `Seed did not reconcile — ${detail}. Review the target before seeding again.`;
  return { resolved: detail === null, plannedRows, seededRows, text };
}
