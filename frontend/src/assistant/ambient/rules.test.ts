import { describe, expect, it } from "vitest";
import { findingsAt, fingerprint } from "./rules.ts";
import type { AmbientSnapshot, Boundary } from "./types.ts";

const BASE: AmbientSnapshot = {
  route: "/schema",
  jobProgress: null,
  generationHistory: [],
  activeSchemaName: null,
  seedDryRun: null,
};
const job = (status: string, validationErrorCount?: number) => ({
  jobProgress: { id: "7", status, validationErrorCount },
});
const dryRun = (violationCount: number, passed = false) => ({
  seedDryRun: { evidenceId: "dryrun:7:5", jobId: "7", violationCount, passed },
});
const moved = {
  activeSchemaName: "sales",
  generationHistory: [
    { jobId: "9", schemaName: "crm" },
    { jobId: "8", schemaName: "sales" },
  ],
};

describe("the ambient rules", () => {
  it.each<[string, Partial<AmbientSnapshot>, string[]]>([
    ["a failed job", job("failed"), ["Job 7 failed — explain what went wrong?"]],
    [
      "one validation error",
      job("complete", 1),
      ["Job 7 finished with 1 validation error — explain what failed?"],
    ],
    [
      "two validation errors",
      job("cancelled", 2),
      ["Job 7 finished with 2 validation errors — explain what failed?"],
    ],
    ["a clean job", job("complete", 0), []],
    ["a running job", job("running", 3), []],
    ["a failed job seen on /generate", { ...job("failed"), route: "/generate" }, []],
    [
      "a dry run with violations",
      dryRun(1),
      ["The seed dry-run found 1 FK violation — review before seeding."],
    ],
    ["a dry run seen on /seed", { ...dryRun(3), route: "/seed" }, []],
    ["a passed dry run", dryRun(4, true), []],
    ["a dry run without a count", dryRun(0), []],
    [
      "a schema change",
      moved,
      ["Your last population targets crm; the active schema is now sales — regenerate?"],
    ],
    ["the same schema", { ...moved, activeSchemaName: "crm" }, []],
    ["no active schema", { ...moved, activeSchemaName: null }, []],
    [
      "an entry without a schema",
      { activeSchemaName: "s", generationHistory: [{ jobId: "1" }] },
      [],
    ],
    [
      "all three, in rule order",
      { ...job("failed"), ...dryRun(2), ...moved },
      [
        "Job 7 failed — explain what went wrong?",
        "The seed dry-run found 2 FK violations — review before seeding.",
        "Your last population targets crm; the active schema is now sales — regenerate?",
      ],
    ],
  ])("on a route change: %s", (_name, change, texts) => {
    const findings = findingsAt("route-change", { ...BASE, ...change });
    expect(findings.map((f) => f.text)).toEqual(texts);
  });

  it("gives each finding its rule's severity, ceiling, evidence, citation and action", () => {
    const all = { ...BASE, ...job("complete", 2), ...dryRun(2), ...moved };
    expect(findingsAt("route-change", all)).toEqual([
      expect.objectContaining({
        ruleId: "WATCH-F02",
        severity: "attention",
        tierCeiling: 1,
        evidenceKeys: ["job:7"],
        citation: { source: "corvaneStore.jobProgress", detail: "job 7" },
        cta: {
          kind: "seed",
          label: "Explain",
          mode: "explain",
          prompt: "Explain the 2 validation errors in Corvane job 7.",
        },
      }),
      expect.objectContaining({
        ruleId: "WATCH-F03",
        evidenceKeys: ["dryrun:7:5"],
        citation: { source: "seed dry-run", detail: "2 violations" },
        cta: { kind: "navigate", label: "Review", route: "/seed" },
      }),
      expect.objectContaining({
        ruleId: "WATCH-F04",
        severity: "info",
        tierCeiling: 0,
        evidenceKeys: ["schema:crm->sales", "job:9"],
        citation: { source: "corvaneStore.generationHistory", detail: "crm" },
        cta: { kind: "navigate", label: "Regenerate", route: "/generate" },
      }),
    ]);
    expect(findingsAt("route-change", { ...BASE, ...job("failed") })[0]?.cta).toMatchObject({
      prompt: "Explain why Corvane job 7 failed.",
    });
  });

  it.each<[Boundary, string[]]>([
    ["app-start", []],
    ["operation-terminal", []],
    ["drawer-open", ["WATCH-F04"]],
  ])("at %s only the rules listing it run", (boundary, rules) => {
    const all = { ...BASE, ...job("failed"), ...dryRun(2), ...moved };
    expect(findingsAt(boundary, all).map((f) => f.ruleId)).toEqual(rules);
  });

  it("fingerprints the rule and evidence joined by NUL with FNV-1a", () => {
    expect(fingerprint("WATCH-F02", ["job:7"])).toBe("c133f9bd");
    expect(fingerprint("WATCH-F02", ["job:7"])).not.toBe(fingerprint("WATCH-F02", ["job:8"]));
  });
});
