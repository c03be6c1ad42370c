import { createContext, useContext, type ReactNode } from "react";
import type {
  DatabaseProvider,
  FkIntegrityCheck,
  LibrarySchema,
  TableRowCount,
} from "../../shared/population/types.ts";

// The tour's two-table sample: no database needed.
export const SAMPLE_CONNECTION = "Host=demo;Database=clinic";
export const SAMPLE_PROVIDER: DatabaseProvider = "postgres";

export const SAMPLE_LIBRARY: readonly LibrarySchema[] = [
  {
    name: "clinic-demo",
    displayName: "Outpatient clinic",
    category: "Demo",
    description: "Patients and encounters with a foreign key between them.",
    tableCount: 2,
    relationshipCount: 1,
    version: "1.0.0",
    tags: ["demo", "hl7"],
  },
];

export const SAMPLE_ROW_COUNTS: readonly TableRowCount[] = [
  { tableName: "patients", rows: 100 },
  { tableName: "encounters", rows: 250 },
];

export const SAMPLE_FK: readonly FkIntegrityCheck[] = [
  {
    constraintName: "fk_encounters_patient_id",
    fromTable: "encounters",
    toTable: "patients",
    passed: true,
    violationCount: 0,
  },
];

export interface SampleData {
  library: readonly LibrarySchema[];
}

export interface SampleDataContextValue {
  active: boolean;
  data: SampleData | null;
}

const SampleDataContext = createContext<SampleDataContextValue>({ active: false, data: null });

export function SampleDataProvider({
  active,
  data,
  children,
}: SampleDataContextValue & { children: ReactNode }) {
  return (
    <SampleDataContext.Provider value={{ active, data }}>{children}</SampleDataContext.Provider>
  );
}

export function useSampleData(): SampleDataContextValue {
  return useContext(SampleDataContext);
}
