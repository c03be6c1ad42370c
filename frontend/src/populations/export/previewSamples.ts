// Fixed preview texts of the export formats; they are not taken from the job.
import type { PopulationFormat } from "../../shared/population/types.ts";

interface SampleRow {
  id: number;
  mrn: string;
  firstName: string;
  lastName: string;
  birthDate: string;
  sex: string;
  race: string;
}

const ROWS: readonly SampleRow[] = [
  {
    id: 1,
    mrn: "MRN0001001",
    firstName: "John",
    lastName: "Smith",
    birthDate: "1965-03-14",
    sex: "M",
    race: "White",
  },
  {
    id: 2,
    mrn: "MRN0001002",
    firstName: "Maria",
    lastName: "Garcia",
    birthDate: "1982-07-22",
    sex: "F",
    race: "Hispanic",
  },
  {
    id: 3,
    mrn: "MRN0001003",
    firstName: "James",
    lastName: "Williams",
    birthDate: "1974-11-30",
    sex: "M",
    race: "Black",
  },
];

const COLUMNS = "id, mrn, first_name, last_name, birth_date, sex, race";

const fields = (row: SampleRow) => [
  row.mrn,
  row.firstName,
  row.lastName,
  row.birthDate,
  row.sex,
  row.race,
];

const sql = [
  ...ROWS.map(
    (row) =>
      `INSERT INTO patients (${COLUMNS}) VALUES ` +
      `(${[String(row.id), ...fields(row).map((value) => `'${value}'`)].join(", ")});`,
  ),
  "-- ... and more rows",
].join("\n");

const csv = [
  COLUMNS.replaceAll(" ", ""),
  ...ROWS.map((row) => [String(row.id), ...fields(row)].join(",")),
].join("\n");

const hl7 = [
  "MSH|^~\\&|CORVANE|FACILITY|DEST|FACILITY|202603081200||ADT^A01|MSG001|P|2.3",
  "PID|1||MRN0001001||SMITH^JOHN||19650314|M|||123 MAIN ST^^CITY^ST^12345",
].join("\n");

const fhir = JSON.stringify(
  {
    resourceType: "Bundle",
    type: "collection",
    entry: [
      {
        resource: {
          resourceType: "Patient",
          id: "1",
          name: [{ family: "Smith", given: ["John"] }],
          birthDate: "1965-03-14",
        },
      },
    ],
  },
  null,
  2,
);

export const PREVIEW_SAMPLES: Readonly<Record<PopulationFormat, string>> = { sql, csv, hl7, fhir };
