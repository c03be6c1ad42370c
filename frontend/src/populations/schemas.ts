import { z } from "../kit/zod.ts";

// The records the Bridge sends to the population calls, as the views read them. Every object may
// carry further keys, which reach the caller unchanged. A field the records leave optional may
// be absent or null, and reads as absent.

/** A field that may be left out or sent as null; either reads as absent. */
function unset<T extends z.ZodMiniType>(schema: T) {
  return z.optional(
    z.pipe(
      z.nullable(schema),
      z.transform((value) => value ?? undefined),
    ),
  );
}

const text = z.string();
const number = z.number();
const flag = z.boolean();
const populationFormat = z.enum(["sql", "csv", "hl7", "fhir"]);
const edgeCaseProfile = z.enum(["pediatric", "geriatric", "oncology", "maternal"]);

const schemaColumn = z.looseObject({
  name: text,
  dataType: text,
  isPrimaryKey: flag,
  isForeignKey: flag,
  referencedTable: unset(text),
  referencedColumn: unset(text),
  nullable: flag,
});

const schemaTable = z.looseObject({
  name: text,
  classification: text,
  confidence: number,
  columns: z.array(schemaColumn),
});

const schemaRelationship = z.looseObject({ fromTable: text, toTable: text, cardinality: text });

export const schemaRecord = z.looseObject({
  tables: z.array(schemaTable),
  relationships: z.array(schemaRelationship),
  mermaidDiagram: unset(text),
});

export const libraryList = z.array(
  z.looseObject({
    name: text,
    displayName: text,
    description: text,
    category: text,
    tableCount: number,
    relationshipCount: number,
    version: text,
    tags: z.array(text),
  }),
);

export const ddlUploadResult = z.looseObject({
  schema: schemaRecord,
  warnings: unset(z.array(text)),
});

export const profileList = z.array(
  z.looseObject({ name: text, tableCount: number, rowCount: number, createdAt: text }),
);

export const generationStarted = z.looseObject({ jobId: text });

/** The counts, times and error are left out by a Bridge that does not know them (yet). */
export const jobProgress = z.looseObject({
  status: text,
  progressPercent: number,
  generatedCount: unset(number),
  totalCount: unset(number),
  validationErrorCount: unset(number),
  startedAt: unset(text),
  completedAt: unset(text),
  error: unset(text),
});

/** No files at all counts as none. */
export const populationFiles = z.looseObject({ files: unset(z.record(text, text)) });

const distribution = z.array(z.tuple([text, number]));

/** The distributions as [label, count] pairs, as the analytics reader gives them. */
export const populationAnalytics = z.looseObject({
  totalPatients: number,
  totalDiagnoses: number,
  totalLabResults: number,
  ageGroupDistribution: distribution,
  sexDistribution: distribution,
  raceDistribution: distribution,
  topDiagnoses: distribution,
});

export const populationConfig = z.looseObject({
  name: text,
  schemaRef: text,
  count: number,
  format: populationFormat,
  seed: unset(number),
  geographicFocus: unset(text),
  edgeCaseProfile: unset(edgeCaseProfile),
  profileRef: unset(text),
});

export const configList = z.array(populationConfig);

export const recipeExport = z.looseObject({ link: text, recipeId: text });

/** A dry run sends the SQL and the plan, a seed its message; every part may be left out. */
export const seedReport = z.looseObject({
  sql: unset(text),
  message: unset(text),
  tableRowCounts: unset(z.array(z.looseObject({ tableName: text, rows: number }))),
  fkIntegrity: unset(
    z.array(
      z.looseObject({
        constraintName: text,
        fromTable: text,
        toTable: text,
        passed: flag,
        violationCount: number,
      }),
    ),
  ),
});

/** Calls whose callers read only `success`, or only that data is present. */
export const anyData = z.unknown();
