import type { PopulationFormat } from "../../shared/population/types.ts";

export interface ExportFormat {
  value: PopulationFormat;
  label: string;
  /** "database" for SQL, a document for the file formats. */
  icon: "database" | "document";
  extension: string;
}

export const EXPORT_FORMATS: readonly ExportFormat[] = [
  { value: "sql", label: "SQL INSERT", icon: "database", extension: "sql" },
  { value: "csv", label: "CSV Archive", icon: "document", extension: "csv" },
  { value: "hl7", label: "HL7 Stream", icon: "document", extension: "hl7" },
  { value: "fhir", label: "FHIR Bundle", icon: "document", extension: "json" },
];

/** The format's entry; SQL for a value the list does not know. */
export function exportFormat(value: string): ExportFormat {
  return EXPORT_FORMATS.find((format) => format.value === value) ?? EXPORT_FORMATS[0];
}
