import { describe, expect, it } from "vitest";
import { buildDisclosure } from "./disclosure.ts";
import {
  IDLE_WALK,
  walkOutcomes,
  walkReducer,
  type WalkAction,
  type WalkState,
} from "./seedWalk.ts";

const target = { connectionString: "Host=h;Database=d", provider: "postgres" as const };
const report = { tableRowCounts: [{ tableName: "patients", rows: 1200 }] };
const disclosed: WalkAction = {
  type: "dry-run-succeeded",
  report,
  disclosure: buildDisclosure(target, report),
};
const run = (...actions: WalkAction[]): WalkState => actions.reduce(walkReducer, IDLE_WALK);
// The dry run's plan against the tables it found at the target.
const inspected = (targetTables: unknown): WalkAction => {
  const answer = { ...report, targetTables };
  return { type: "dry-run-succeeded", report: answer, disclosure: buildDisclosure(target, answer) };
};
const MISMATCH =
  "The last generated population is for another schema: 1 of its 1 table is not in the target (patients), which has 2 tables. Generate a population from the target's schema, then fingerprint the target again.";

describe("walkReducer", () => {
  it.each<[string, WalkAction[], Partial<WalkState>]>([
    [
      "undisclosed target",
      [{ type: "undisclosed-target" }],
      { phase: "error", errorCode: "undisclosed-target" },
    ],
    [
      "fingerprinting",
      [{ type: "fingerprint" }],
      { phase: "fingerprinting", steps: { fingerprint: "active", seed: "pending" } },
    ],
    [
      "dry run failed without a message",
      [{ type: "fingerprint" }, { type: "dry-run-failed" }],
      {
        phase: "error",
        steps: { fingerprint: "failed", seed: "pending" },
        error: "The zero-write dry-run could not be completed.",
        errorCode: "dry-run-failed",
        recovery: "try-again",
      },
    ],
    [
      "try again after a failed dry run",
      [{ type: "fingerprint" }, { type: "dry-run-failed", message: "x" }, { type: "fingerprint" }],
      { phase: "fingerprinting", steps: { fingerprint: "active", seed: "pending" } },
    ],
    [
      "awaiting approval",
      [{ type: "fingerprint" }, disclosed],
      { phase: "awaiting-approval", steps: { fingerprint: "done", seed: "pending" } },
    ],
    [
      "a plan whose tables are the target's, in other cases",
      [{ type: "fingerprint" }, inspected([" PATIENTS ", "encounters"])],
      { phase: "awaiting-approval", steps: { fingerprint: "done", seed: "pending" } },
    ],
    [
      "a plan for another schema",
      [{ type: "fingerprint" }, inspected(["visits", "wards"])],
      {
        phase: "error",
        steps: { fingerprint: "failed", seed: "pending" },
        error: MISMATCH,
        errorCode: "schema-mismatch",
        recovery: "try-again",
      },
    ],
    [
      "approve after a plan for another schema does nothing",
      [{ type: "fingerprint" }, inspected(["visits", "wards"]), { type: "seed" }],
      { phase: "error", steps: { fingerprint: "failed", seed: "pending" } },
    ],
    [
      "a target with no table",
      [{ type: "fingerprint" }, inspected([])],
      { phase: "error", errorCode: "schema-mismatch" },
    ],
    ["approve without a dry run does nothing", [{ type: "seed" }], { phase: "idle" }],
    [
      "seed failed",
      [
        { type: "fingerprint" },
        disclosed,
        { type: "seed" },
        { type: "seed-failed", message: "boom" },
      ],
      {
        phase: "error",
        steps: { fingerprint: "done", seed: "failed" },
        error: "boom",
        errorCode: "seed-failed",
        recovery: "start-over",
      },
    ],
    [
      "a reconciled seed",
      [{ type: "fingerprint" }, disclosed, { type: "seed" }, { type: "seed-succeeded", report }],
      { phase: "complete", steps: { fingerprint: "done", seed: "done" } },
    ],
    [
      "a seed with a failed FK check",
      [
        { type: "fingerprint" },
        disclosed,
        { type: "seed" },
        {
          type: "seed-succeeded",
          report: {
            ...report,
            fkIntegrity: [
              {
                constraintName: "fk",
                fromTable: "a",
                toTable: "b",
                passed: false,
                violationCount: 1,
              },
            ],
          },
        },
      ],
      { phase: "complete", steps: { fingerprint: "done", seed: "failed" } },
    ],
    [
      "a late dry-run answer after a reset",
      [{ type: "fingerprint" }, { type: "reset" }, disclosed],
      IDLE_WALK,
    ],
    [
      "start over",
      [
        { type: "fingerprint" },
        disclosed,
        { type: "seed" },
        { type: "seed-succeeded", report },
        { type: "reset" },
      ],
      IDLE_WALK,
    ],
  ])("%s", (_, actions, expected) => {
    expect(run(...actions)).toMatchObject(expected);
  });

  it("discloses nothing for a plan of another schema", () => {
    const stopped = run({ type: "fingerprint" }, inspected(["visits", "wards"]));
    expect(stopped.disclosure).toBeUndefined();
    expect(stopped.dryRun).toBeUndefined();
    expect(walkOutcomes(stopped)).toEqual({ fingerprint: undefined, seed: undefined });
  });

  it("gives the steps their outcome lines", () => {
    const awaiting = run({ type: "fingerprint" }, disclosed);
    expect(walkOutcomes(awaiting)).toEqual({
      fingerprint: {
        tone: "neutral",
        text: `1 table · ${(1200).toLocaleString()} planned rows disclosed for approval.`,
      },
      seed: undefined,
    });
    const done = walkReducer(walkReducer(awaiting, { type: "seed" }), {
      type: "seed-succeeded",
      report,
    });
    expect(walkOutcomes(done).seed).toEqual({ tone: "success", text: done.outcome!.text });
  });
});
