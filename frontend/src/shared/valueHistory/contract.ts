// The paid-value event contract shared by the product family: every event's product, value
// moment, properties with their allowed values, and the label the history shows.

export const PAID_VALUE_SCHEMA_VERSION = 1;
export const PAID_VALUE_CONTRACT_VERSION = "2026-08-paid-value.v1";

export type PaidValueProduct = "tessilo" | "agentic" | "quibrel" | "corvane" | "gravik" | "dunmere";

export type PaidValueMoment = "first" | "repeat";

export const SURFACES = ["desktop", "bridge", "cli", "mcp", "automation"] as const;
export type PaidValueSurface = (typeof SURFACES)[number];

export interface PaidValueEventContract {
  product: PaidValueProduct;
  moment: PaidValueMoment;
  /** Every property with its allowed values, in receipt order (`surface` first). */
  properties: Readonly<Record<string, readonly string[]>>;
  label: string;
}

function contract(
  product: PaidValueProduct,
  moment: PaidValueMoment,
  label: string,
  further: Record<string, readonly string[]> = {},
): PaidValueEventContract {
  return { product, moment, label, properties: { surface: SURFACES, ...further } };
}

export const PAID_VALUE_EVENTS = {
  "tessilo/paid_message_repaired_or_proven": contract(
    "tessilo",
    "first",
    "Message repaired or proven",
    { outcome: ["repaired", "proven"] },
  ),
  "tessilo/paid_profile_or_pin_reused": contract("tessilo", "repeat", "Profile or pin reused", {
    reuseKind: ["profile", "pin"],
  }),
  "tessilo/paid_regression_caught": contract("tessilo", "repeat", "Regression caught"),
  "agentic/paid_recommendation_accepted": contract(
    "agentic",
    "first",
    "Vantry recommendation accepted",
    { recommendationKind: ["repair", "generation", "investigation", "mapping", "other"] },
  ),
  "agentic/paid_governed_playbook_completed": contract(
    "agentic",
    "repeat",
    "Governed Vantry playbook completed",
    { outcome: ["completed", "completed_with_review"] },
  ),
  "quibrel/paid_scorecard_produced": contract(
    "quibrel",
    "first",
    "Conformance scorecard produced",
    { scope: ["single_endpoint", "multi_endpoint"] },
  ),
  "quibrel/paid_regression_detected": contract(
    "quibrel",
    "repeat",
    "Conformance regression detected",
    { severity: ["info", "warning", "error"] },
  ),
  "corvane/paid_cohort_exported": contract("corvane", "first", "Synthetic cohort exported", {
    format: ["hl7v2", "fhir", "sql", "csv", "ndjson"],
  }),
  "corvane/paid_automation_run_completed": contract(
    "corvane",
    "repeat",
    "Automation run completed",
    { outcome: ["passed", "warnings", "failed"] },
  ),
  "gravik/paid_actionable_catch_recorded": contract("gravik", "first", "Actionable issue caught", {
    catchKind: ["conformance", "shape", "code", "drift", "delivery", "availability", "other"],
  }),
  "gravik/paid_investigation_time_reduction_recorded": contract(
    "gravik",
    "repeat",
    "Investigation time saved",
    { reductionBucket: ["under_15m", "15m_to_59m", "1h_to_4h", "over_4h"] },
  ),
  "dunmere/paid_loss_exception_map_quantified": contract(
    "dunmere",
    "first",
    "Loss and exception map quantified",
    { exceptionCountBucket: ["zero", "one_to_nine", "ten_to_99", "hundred_plus"] },
  ),
  "dunmere/paid_reconciliation_evidence_produced": contract(
    "dunmere",
    "repeat",
    "Reconciliation evidence produced",
    {
      phase: ["assessment", "mapping", "validation", "cutover"],
      outcome: ["passed", "warnings", "failed"],
    },
  ),
} as const satisfies Record<string, PaidValueEventContract>;

export type PaidValueEventName = keyof typeof PAID_VALUE_EVENTS;

/** The system properties every receipt carries after its event's own properties. */
export const SYSTEM_PROPERTY_KEYS = [
  "aldremContractVersion",
  "aldremProduct",
  "aldremValueMoment",
] as const;

/** The receipt's keys, in the order a receipt is written. */
export const RECEIPT_KEYS = [
  "schemaVersion",
  "contractVersion",
  "eventId",
  "occurredAt",
  "event",
  "distinctId",
  "workspaceId",
  "properties",
] as const;

export function isPaidValueEvent(name: unknown): name is PaidValueEventName {
  return typeof name === "string" && Object.hasOwn(PAID_VALUE_EVENTS, name);
}

export function eventContract(name: PaidValueEventName): PaidValueEventContract {
  return PAID_VALUE_EVENTS[name];
}
