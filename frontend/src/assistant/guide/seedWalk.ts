// The deterministic seed walk without a model: fingerprint, approve, seed, reconcile.

import { countOf } from "../../kit/numbers.ts";
import type { SeedReport } from "../../shared/population/types.ts";
import type { SeedDisclosure } from "./disclosure.ts";
import { reconcileSeed, type SeedOutcome } from "./reconcile.ts";
import { planMismatch } from "./schemaMatch.ts";

export type WalkPhase =
  "idle" | "fingerprinting" | "awaiting-approval" | "seeding" | "complete" | "error";
export type WalkStepStatus = "pending" | "active" | "done" | "failed";
export type WalkErrorCode =
  "undisclosed-target" | "dry-run-failed" | "schema-mismatch" | "seed-failed";

export interface WalkState {
  phase: WalkPhase;
  steps: { fingerprint: WalkStepStatus; seed: WalkStepStatus };
  dryRun?: SeedReport;
  disclosure?: SeedDisclosure;
  seedResult?: SeedReport;
  outcome?: SeedOutcome;
  error?: string;
  errorCode?: WalkErrorCode;
  recovery?: "try-again" | "start-over";
}

export type WalkAction =
  | { type: "undisclosed-target" }
  | { type: "fingerprint" }
  | { type: "dry-run-failed"; message?: string }
  | { type: "dry-run-succeeded"; report: SeedReport; disclosure: SeedDisclosure }
  | { type: "seed" }
  | { type: "seed-failed"; message?: string }
  | { type: "seed-succeeded"; report: SeedReport }
  | { type: "reset" };

export const UNDISCLOSED_TARGET_TEXT =
  "No seed target is disclosed — connect a target database before running this walk.";
export const DRY_RUN_FAILED_TEXT = "The zero-write dry-run could not be completed.";
export const SEED_FAILED_TEXT = "The seed did not complete.";
export const UNRECONCILED_TEXT =
  "The confirmed counts did not reconcile — review the target before seeding again.";

export const IDLE_WALK: WalkState = {
  phase: "idle",
  steps: { fingerprint: "pending", seed: "pending" },
};

const orDefault = (message: string | undefined, fallback: string) => message || fallback;

/** The next walk state; an answer that arrives in a phase that no longer waits for it changes nothing. */
export function walkReducer(state: WalkState, action: WalkAction): WalkState {
  switch (action.type) {
    case "undisclosed-target":
      return {
        ...IDLE_WALK,
        phase: "error",
        error: UNDISCLOSED_TARGET_TEXT,
        errorCode: "undisclosed-target",
      };
    case "fingerprint":
      return {
        ...IDLE_WALK,
        phase: "fingerprinting",
        steps: { fingerprint: "active", seed: "pending" },
      };
    case "dry-run-failed":
      if (state.phase !== "fingerprinting") return state;
      return {
        ...state,
        phase: "error",
        steps: { ...state.steps, fingerprint: "failed" },
        error: orDefault(action.message, DRY_RUN_FAILED_TEXT),
        errorCode: "dry-run-failed",
        recovery: "try-again",
      };
    case "dry-run-succeeded": {
      if (state.phase !== "fingerprinting") return state;
      // A plan the target cannot hold is never disclosed for consent.
      const mismatch = planMismatch(action.report);
      if (mismatch !== null) {
        return {
          ...state,
          phase: "error",
          steps: { ...state.steps, fingerprint: "failed" },
          error: mismatch,
          errorCode: "schema-mismatch",
          recovery: "try-again",
        };
      }
      return {
        ...state,
        phase: "awaiting-approval",
        steps: { ...state.steps, fingerprint: "done" },
        dryRun: action.report,
        disclosure: action.disclosure,
      };
    }
    case "seed":
      if (state.phase !== "awaiting-approval" || state.dryRun === undefined) return state;
      return { ...state, phase: "seeding", steps: { ...state.steps, seed: "active" } };
    case "seed-failed":
      if (state.phase !== "seeding") return state;
      return {
        ...state,
        phase: "error",
        steps: { ...state.steps, seed: "failed" },
        error: orDefault(action.message, SEED_FAILED_TEXT),
        errorCode: "seed-failed",
        recovery: "start-over",
      };
    case "seed-succeeded": {
      if (state.phase !== "seeding" || state.dryRun === undefined) return state;
      const outcome = reconcileSeed(state.dryRun, action.report);
      return {
        ...state,
        phase: "complete",
        steps: { ...state.steps, seed: outcome.resolved ? "done" : "failed" },
        seedResult: action.report,
        outcome,
      };
    }
    case "reset":
      return IDLE_WALK;
  }
}

export interface WalkStepOutcome {
  tone: "success" | "failure" | "neutral";
  text: string;
}

/** The outcome lines the walk puts under its fingerprint and seed steps. */
export function walkOutcomes(state: WalkState): {
  fingerprint?: WalkStepOutcome;
  seed?: WalkStepOutcome;
} {
  const disclosure = state.disclosure;
  const tables = disclosure?.tableEstimates.length ?? 0;
  const fingerprint =
    disclosure === undefined
      ? undefined
      : {
          tone: "neutral" as const,
          text: `${countOf(tables, "table")} · ${countOf(disclosure.totalRowEstimate, "planned row")} disclosed for approval.`,
        };
  const seed =
    state.outcome === undefined
      ? undefined
      : {
          tone: state.outcome.resolved ? ("success" as const) : ("failure" as const),
          text: state.outcome.text,
        };
  return { fingerprint, seed };
}
