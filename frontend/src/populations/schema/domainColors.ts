import type { SchemaClassification } from "../../shared/population/types.ts";

/** The colour of each table classification. */
export const DOMAIN_COLORS: Record<SchemaClassification, string> = {
  Patient: "#E8A838",
  Encounter: "#2fbf71",
  Diagnosis: "#f5a623",
  Lab: "#10b7c4",
  Medication: "#8b5cf6",
  Billing: "#6b7280",
  Insurance: "#ec4899",
  Provider: "#059669",
  Unknown: "#9ca3af",
};

/** The classification's colour; the "Unknown" colour for one not in the table. */
export function classificationColor(classification: string): string {
  return Object.hasOwn(DOMAIN_COLORS, classification)
    ? DOMAIN_COLORS[classification as SchemaClassification]
    : DOMAIN_COLORS.Unknown;
}

/** A confidence from 0 to 1 as a whole percentage. */
export function confidencePercent(confidence: number): number {
  return Math.round(100 * confidence);
}
