import { kvStorage } from "../../host/kvStore.ts";
import {
  createPaidValueHistory,
  type PaidValueHistory,
  type RecordAnswer,
} from "./valueHistory.ts";

// This product's value history and its only two writers.

export type { RecordAnswer } from "./valueHistory.ts";

export const CORVANE_VALUE_NAMESPACE = "corvane";

let history: PaidValueHistory | null = null;

/** The page's one history for "corvane", made on first use so it reads the settled store. */
export function corvaneValueHistory(): PaidValueHistory {
  history ??= createPaidValueHistory({ namespace: CORVANE_VALUE_NAMESPACE, storage: kvStorage });
  return history;
}

/** Records a successful cohort export; "hl7" is the contract's "hl7v2". */
export function recordCorvaneCohortExport(format: string): RecordAnswer {
  return corvaneValueHistory().record("corvane/paid_cohort_exported", {
    surface: "desktop",
    format: format === "hl7" ? "hl7v2" : format,
  });
}

/** Records a completed governed automation run with its outcome. */
export function recordCorvaneAutomationRun(outcome: string): RecordAnswer {
  return corvaneValueHistory().record("corvane/paid_automation_run_completed", {
    surface: "automation",
    outcome,
  });
}
