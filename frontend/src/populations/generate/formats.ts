import type { PopulationFormat } from "../../shared/population/types.ts";

export const FORMAT_OPTIONS: readonly { value: PopulationFormat; label: string }[] = [
  { value: "sql", label: "SQL INSERT" },
  { value: "csv", label: "CSV" },
  { value: "hl7", label: "HL7 Stream" },
  { value: "fhir", label: "FHIR Bundle" },
];
