// What a seed will write, disclosed from a zero-write dry run before it is approved.

import type { SeedReport, SeedTarget as PopulationTarget } from "../../shared/population/types.ts";
import type { SeedTarget } from "../types.ts";
import { schemaFingerprint } from "./schemaFingerprint.ts";
import { targetLine } from "./targetLine.ts";

export const WRITE_STRATEGY = "fk-ordered synthetic-prefix INSERT";
export const SYNTHETIC_PREFIX = "CORVANE_";
export const CONSENT_NOTE =
  "Approving this plan is the consent for one append-only seed to the target above. Changing the target afterward voids the approval; a destructive replacement is never performed.";

export interface TableEstimate {
  tableName: string;
  rowEstimate: number;
  idColumn: string;
}

export interface SeedDisclosure {
  target: string;
  fingerprint: string;
  tableEstimates: TableEstimate[];
  totalRowEstimate: number;
  writeStrategy: string;
  syntheticPrefix: string;
}

export function buildDisclosure(target: PopulationTarget, report: SeedReport): SeedDisclosure {
  const counts = report.tableRowCounts ?? [];
  const tableEstimates = counts.map((count) => ({
    tableName: count.tableName,
    rowEstimate: count.rows,
    idColumn: "id",
  }));
  return {
    target: targetLine(target.connectionString, target.provider),
    fingerprint: schemaFingerprint(
      target.provider,
      counts.map((count) => count.tableName),
    ),
    tableEstimates,
    totalRowEstimate: tableEstimates.reduce((sum, table) => sum + table.rowEstimate, 0),
    writeStrategy: WRITE_STRATEGY,
    syntheticPrefix: SYNTHETIC_PREFIX,
  };
}

/** The seed target sent with an agent run; keys in the order the Bridge reads them. */
export function buildSeedTarget(target: PopulationTarget, disclosure: SeedDisclosure): SeedTarget {
  return {
    summary: disclosure.target,
    fingerprint: disclosure.fingerprint,
    writeStrategy: disclosure.writeStrategy,
    syntheticPrefix: disclosure.syntheticPrefix,
    totalRowEstimate: disclosure.totalRowEstimate,
    destructiveReplacementAuthorized: false,
    connectionString: target.connectionString,
    provider: target.provider,
    tableEstimates: disclosure.tableEstimates.map(({ tableName, idColumn, rowEstimate }) => ({
      tableName,
      idColumn,
      rowEstimate,
    })),
  };
}
