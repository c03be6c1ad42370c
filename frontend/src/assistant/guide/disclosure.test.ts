import { describe, expect, it } from "vitest";
import { buildDisclosure, buildSeedTarget } from "./disclosure.ts";
import { schemaFingerprint } from "./schemaFingerprint.ts";

describe("schemaFingerprint", () => {
  it("hashes the provider and the sorted, trimmed, lower-cased table names", () => {
    expect(schemaFingerprint("postgres", ["Patients", " encounters "])).toBe("sch-775f6072");
    expect(schemaFingerprint("postgres", ["encounters", "patients"])).toBe("sch-775f6072");
    expect(schemaFingerprint("mysql", ["encounters", "patients"])).not.toBe("sch-775f6072");
  });
});

describe("seed disclosure and seed target", () => {
  const target = {
    connectionString: "postgres://u:p@dbhost:5433/clinic",
    provider: "postgres" as const,
  };

  it("discloses the dry run's tables and sends them in the seed target's key order", () => {
    const report = {
      tableRowCounts: [
        { tableName: "Patients", rows: 40 },
        { tableName: "encounters", rows: 2 },
      ],
    };
    const disclosure = buildDisclosure(target, report);
    expect(disclosure).toEqual({
      target: "postgres · dbhost:5433/clinic",
      fingerprint: "sch-775f6072",
      tableEstimates: [
        { tableName: "Patients", rowEstimate: 40, idColumn: "id" },
        { tableName: "encounters", rowEstimate: 2, idColumn: "id" },
      ],
      totalRowEstimate: 42,
      writeStrategy: "fk-ordered synthetic-prefix INSERT",
      syntheticPrefix: "CORVANE_",
    });
    const seedTarget = buildSeedTarget(target, disclosure);
    expect(JSON.stringify(seedTarget)).toBe(
      JSON.stringify({
        summary: "postgres · dbhost:5433/clinic",
        fingerprint: "sch-775f6072",
        writeStrategy: "fk-ordered synthetic-prefix INSERT",
        syntheticPrefix: "CORVANE_",
        totalRowEstimate: 42,
        destructiveReplacementAuthorized: false,
        connectionString: target.connectionString,
        provider: "postgres",
        tableEstimates: [
          { tableName: "Patients", idColumn: "id", rowEstimate: 40 },
          { tableName: "encounters", idColumn: "id", rowEstimate: 2 },
        ],
      }),
    );
  });

  it("discloses no tables when the dry run names none", () => {
    const disclosure = buildDisclosure(target, {});
    expect(disclosure.tableEstimates).toEqual([]);
    expect(disclosure.totalRowEstimate).toBe(0);
    expect(disclosure.fingerprint).toBe(schemaFingerprint("postgres", []));
  });
});
