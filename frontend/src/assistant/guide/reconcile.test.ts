import { describe, expect, it } from "vitest";
import type { SeedReport } from "../../shared/population/types.ts";
import { reconcileSeed } from "./reconcile.ts";

const plan: SeedReport = {
  tableRowCounts: [
    { tableName: "patients", rows: 1000 },
    { tableName: "visits", rows: 1 },
  ],
};
const fk = (passed: boolean, violationCount: number) => ({
  constraintName: "fk_visit_patient",
  fromTable: "visits",
  toTable: "patients",
  passed,
  violationCount,
});

describe("reconcileSeed", () => {
  it.each<[string, SeedReport, boolean, string]>([
    [
      "every count confirmed",
      { tableRowCounts: [...plan.tableRowCounts!], fkIntegrity: [fk(true, 0)] },
      true,
      `Seed reconciled — ${(1001).toLocaleString()} database-confirmed rows match the approved plan.`,
    ],
    [
      "a table without a count",
      { tableRowCounts: [{ tableName: "patients", rows: 1000 }] },
      false,
      "Seed did not reconcile — table visits has no confirmed count. Review the target before seeding again.",
    ],
    [
      "a different count, ahead of a failed FK check",
      {
        tableRowCounts: [
          { tableName: "patients", rows: 999 },
          { tableName: "visits", rows: 1 },
        ],
        fkIntegrity: [fk(false, 3)],
      },
      false,
      "Seed did not reconcile — table patients confirmed 999 rows, plan approved 1,000. Review the target before seeding again.",
    ],
    [
      "one row where the plan has more",
      {
        tableRowCounts: [
          { tableName: "patients", rows: 1 },
          { tableName: "visits", rows: 1 },
        ],
      },
      false,
      "Seed did not reconcile — table patients confirmed 1 row, plan approved 1,000. Review the target before seeding again.",
    ],
    [
      "one failed FK check",
      { tableRowCounts: [...plan.tableRowCounts!], fkIntegrity: [fk(true, 0), fk(false, 1)] },
      false,
      "Seed did not reconcile — FK check fk_visit_patient (visits → patients) reported 1 violation. Review the target before seeding again.",
    ],
    [
      "several violations",
      { tableRowCounts: [...plan.tableRowCounts!], fkIntegrity: [fk(false, 2)] },
      false,
      "Seed did not reconcile — FK check fk_visit_patient (visits → patients) reported 2 violations. Review the target before seeding again.",
    ],
  ])("%s", (_, confirmed, resolved, text) => {
    expect(reconcileSeed(plan, confirmed)).toMatchObject({ resolved, plannedRows: 1001, text });
  });

  it("counts confirmed tables that the plan did not name", () => {
    const confirmed = {
      tableRowCounts: [...plan.tableRowCounts!, { tableName: "extra", rows: 5 }],
    };
    expect(reconcileSeed(plan, confirmed)).toMatchObject({ resolved: true, seededRows: 1006 });
  });
});
