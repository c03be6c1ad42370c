// Population records as the Bridge sends them (wire keys).

export type SchemaClassification =
  | "Patient"
  | "Encounter"
  | "Diagnosis"
  | "Lab"
  | "Medication"
  | "Billing"
  | "Insurance"
  | "Provider"
  | "Unknown";

export interface SchemaColumn {
  name: string;
  dataType: string;
  isPrimaryKey: boolean;
  isForeignKey: boolean;
  referencedTable?: string;
  referencedColumn?: string;
  nullable: boolean;
}

export interface SchemaTable {
  name: string;
  /** One of `SchemaClassification` as a rule; the Bridge may send others. */
  classification: string;
  /** From 0 to 1. */
  confidence: number;
  columns: SchemaColumn[];
}

export interface SchemaRelationship {
  /** The table that holds the foreign key. */
  fromTable: string;
  /** The referenced table. */
  toTable: string;
  cardinality: string;
}

export interface Schema {
  tables: SchemaTable[];
  relationships: SchemaRelationship[];
  mermaidDiagram?: string;
}

export interface LearnedProfile {
  name: string;
  tableCount: number;
  rowCount: number;
  createdAt: string;
}

export type PopulationFormat = "sql" | "csv" | "hl7" | "fhir";

export type EdgeCaseProfile = "pediatric" | "geriatric" | "oncology" | "maternal";

export interface GenerationRequest {
  count: number;
  format: PopulationFormat;
  /** A learned profile's name. */
  profile?: string;
  /** A state of the United States. */
  geographicFocus?: string;
  seed?: number;
  edgeCaseProfile?: EdgeCaseProfile;
}

/** "pending", "complete", "failed", "cancelled"; any other value means running. */
export type JobStatus = "pending" | "complete" | "failed" | "cancelled" | (string & {});

const TERMINAL_STATUSES: ReadonlySet<string> = new Set(["complete", "failed", "cancelled"]);

/** Whether a job with this status has ended. */
export function isTerminal(status: JobStatus): boolean {
  return TERMINAL_STATUSES.has(status);
}

export interface JobProgress {
  status: JobStatus;
  /** From 0 to 100. */
  progressPercent: number;
  /** Absent while the Bridge does not know it yet. */
  generatedCount?: number;
  totalCount?: number;
  validationErrorCount?: number;
  startedAt?: string;
  completedAt?: string;
  error?: string;
}

/** The `provider` of a seed target. */
export type DatabaseProvider = "postgres" | "sqlserver" | "mysql" | "sqlite";

export interface TableRowCount {
  tableName: string;
  rows: number;
}

export interface FkIntegrityCheck {
  constraintName: string;
  fromTable: string;
  toTable: string;
  passed: boolean;
  violationCount: number;
}

export interface SeedReport {
  sql?: string;
  message?: string;
  tableRowCounts?: TableRowCount[];
  fkIntegrity?: FkIntegrityCheck[];
}

/** An entry of the Bridge's built-in schema library. */
export interface LibrarySchema {
  /** The key used in paths. */
  name: string;
  displayName: string;
  description: string;
  category: string;
  tableCount: number;
  relationshipCount: number;
  version: string;
  tags: string[];
}

/** `uploadDdl`'s answer. */
export interface DdlUploadResult {
  schema: Schema;
  warnings?: string[];
}

/** A saved population configuration. */
export interface PopulationConfig {
  name: string;
  /** The library schema's name, "" when none. */
  schemaRef: string;
  count: number;
  format: PopulationFormat;
  seed?: number;
  geographicFocus?: string;
  edgeCaseProfile?: EdgeCaseProfile;
  /** A learned profile's name. */
  profileRef?: string;
}

/** [category label, count] pairs, in the order the Bridge sent them. */
export type Distribution = [label: string, count: number][];

export interface PopulationAnalytics {
  totalPatients: number;
  totalDiagnoses: number;
  totalLabResults: number;
  ageGroupDistribution: Distribution;
  sexDistribution: Distribution;
  raceDistribution: Distribution;
  topDiagnoses: Distribution;
}

export interface SeedTarget {
  connectionString: string;
  provider: DatabaseProvider;
}

export interface LearnRequest {
  sampleSize: number;
}

export interface GenerationStarted {
  jobId: string;
}

export interface PopulationFiles {
  /** File name → file text; absent when there are none. */
  files?: Record<string, string>;
}

export interface RecipeExport {
  link: string;
  recipeId: string;
}
