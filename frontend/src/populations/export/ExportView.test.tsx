import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { saveFiles, type FileToDownload, type SaveOutcome } from "../../host/download.ts";
import { recordCorvaneCohortExport } from "../../shared/valueHistory/corvaneValueHistory.ts";
import type { BridgeResult } from "../api.ts";
import { useCorvaneStore, type ActiveJobRequest } from "../../shared/population/store.ts";
import type {
  GenerationRequest,
  JobProgress,
  PopulationFormat,
} from "../../shared/population/types.ts";
import { ExportView } from "./ExportView.tsx";
import { fetchPopulationFiles } from "./fetchPopulationFiles.ts";
import type { PopulationBlobs } from "./populationFiles.ts";

vi.mock("./fetchPopulationFiles.ts", () => ({ fetchPopulationFiles: vi.fn() }));
vi.mock("../../host/download.ts", () => ({ saveFiles: vi.fn() }));
vi.mock("../../shared/valueHistory/corvaneValueHistory.ts", () => ({
  recordCorvaneCohortExport: vi.fn(),
}));

const downloadPopulation = vi.mocked(fetchPopulationFiles);
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const COMPLETE: JobProgress = {
  status: "complete",
  progressPercent: 100,
  generatedCount: 2500,
  totalCount: 2500,
  validationErrorCount: 0,
};

interface Setup {
  jobId?: string | null;
  request?: ActiveJobRequest | null;
  progress?: JobProgress | null;
  config?: GenerationRequest;
  schemaName?: string | null;
}

function setUp({
  jobId = "job-1",
  request = { count: 500, format: "csv", geographicFocus: "Texas" },
  progress = COMPLETE,
  config = { count: 100, format: "sql", geographicFocus: "Maine" },
  schemaName = "ehr-core",
}: Setup = {}) {
  useCorvaneStore.setState({
    activeJobId: jobId,
    activeJobRequest: request,
    jobProgress: progress,
    generationConfig: config,
    activeSchemaName: schemaName,
    generationHistory: [],
  });
  render(<ExportView onBack={() => {}} />);
}

const answer = (files: Record<string, string>): BridgeResult<PopulationBlobs> => ({
  success: true,
  data: {
    files: Object.entries(files).map(([name, text]) => ({ name, blob: new Blob([text]) })),
  },
});
/** The names and texts handed to the download, one list per call. */
const saved = () =>
  Promise.all(
    vi
      .mocked(saveFiles)
      .mock.calls.map(([files]: [readonly FileToDownload[]]) =>
        Promise.all(files.map(async ({ name, blob }) => [name, await blob.text()])),
      ),
  );
const exportButton = () => screen.getByRole("button", { name: /^Export(ing\.\.\.)?$/ });
const clickExport = () => act(async () => fireEvent.click(exportButton()));
const formatButton = (label: string) => screen.getByRole("button", { name: label });
const figure = (label: string) => screen.getByText(label).nextElementSibling?.textContent;
const history = () => useCorvaneStore.getState().generationHistory;

beforeEach(() => {
  vi.mocked(saveFiles).mockResolvedValue({ ok: true });
});

afterEach(() => {
  vi.mocked(downloadPopulation).mockReset();
  vi.mocked(saveFiles).mockReset();
  vi.mocked(recordCorvaneCohortExport).mockReset();
});

describe("ExportView", () => {
  it.each<[PopulationFormat, string, string]>([
    ["sql", "SQL INSERT", "corvane-population-job-1.sql"],
    ["csv", "CSV Archive", "corvane-population-job-1.csv"],
    ["hl7", "HL7 Stream", "corvane-population-job-1.hl7"],
    ["fhir", "FHIR Bundle", "corvane-population-job-1.json"],
  ])(
    "saves a single %s file under the job's name, whatever its own",
    async (format, label, name) => {
      vi.mocked(downloadPopulation).mockResolvedValue(answer({ "patients.txt": "rows" }));
      setUp();
      fireEvent.click(formatButton(label));
      await clickExport();

      expect(downloadPopulation).toHaveBeenCalledWith("job-1", format);
      expect(await saved()).toEqual([[[name, "rows"]]]);
      expect(screen.getByTestId("export-done")).toHaveTextContent("Exported");
    },
  );

  it("saves several files under their own names, in the answer's order", async () => {
    vi.mocked(downloadPopulation).mockResolvedValue(
      answer({ "patients.csv": "p", "encounters.csv": "e" }),
    );
    setUp();
    await clickExport();
    expect(await saved()).toEqual([
      [
        ["patients.csv", "p"],
        ["encounters.csv", "e"],
      ],
    ]);
  });

  it("adds one history entry per export from what the job was generated with", async () => {
    vi.mocked(downloadPopulation).mockResolvedValue(answer({ "a.csv": "a" }));
    vi.mocked(recordCorvaneCohortExport).mockImplementation(() => {
      expect(history()).toHaveLength(vi.mocked(recordCorvaneCohortExport).mock.calls.length);
      return { ok: false, reason: "not recorded in tests" };
    });
    setUp();
    expect(formatButton("CSV Archive")).toHaveAttribute("aria-pressed", "true");

    await clickExport();
    fireEvent.click(formatButton("HL7 Stream"));
    expect(screen.queryByTestId("export-done")).toBeNull();
    await clickExport();

    const [newest, oldest] = history();
    expect(history()).toHaveLength(2);
    expect(oldest).toMatchObject({
      count: 2500,
      format: "csv",
      location: "Texas",
      jobId: "job-1",
      schemaName: "ehr-core",
    });
    expect(newest.format).toBe("hl7");
    expect(newest.id).toMatch(UUID_V4);
    expect(newest.id).not.toBe(oldest.id);
    expect(new Date(newest.timestamp).toISOString()).toBe(newest.timestamp);
    expect(vi.mocked(recordCorvaneCohortExport).mock.calls).toEqual([["csv"], ["hl7"]]);
  });

  it.each<[string, Setup, Record<string, string | undefined>]>([
    [
      "the job's progress and request",
      {},
      {
        Patients: (2500).toLocaleString(),
        Format: "CSV Archive",
        Location: "Texas",
        Status: "Complete",
      },
    ],
    [
      "the request without progress (national)",
      { progress: null, request: { count: 500, format: "fhir" } },
      { Patients: "500", Format: "FHIR Bundle", Location: "National", Status: "Ready" },
    ],
    [
      "the form's settings when the job's request is unknown",
      { progress: { ...COMPLETE, status: "running" }, request: null },
      {
        Patients: (2500).toLocaleString(),
        Format: "SQL INSERT",
        Location: "Maine",
        Status: "Ready",
      },
    ],
    [
      "the form's count as the last resort",
      { progress: null, request: null, config: { count: 1200, format: "hl7" } },
      {
        Patients: (1200).toLocaleString(),
        Format: "HL7 Stream",
        Location: "National",
        Status: "Ready",
      },
    ],
    [
      "no active job as not generated",
      { jobId: null, progress: null, request: null },
      { Status: "Not generated" },
    ],
  ])("sums up %s", (_case, setup, figures) => {
    setUp(setup);
    for (const [label, value] of Object.entries(figures)) expect(figure(label)).toBe(value);
  });

  it("records an unknown request's export as national, with the form's count", async () => {
    vi.mocked(downloadPopulation).mockResolvedValue(answer({ "a.sql": "a" }));
    setUp({
      progress: null,
      request: null,
      config: { count: 40, format: "sql" },
      schemaName: null,
    });
    await clickExport();
    expect(history()[0]).toMatchObject({ count: 40, format: "sql", location: "" });
    expect(history()[0]).not.toHaveProperty("schemaName", expect.anything());
  });

  it("asks for a generated population when there is no active job", async () => {
    setUp({ jobId: null });
    await clickExport();
    expect(screen.getByRole("alert")).toHaveTextContent(
      "No generated population to export. Generate one first.",
    );
    expect(downloadPopulation).not.toHaveBeenCalled();
  });

  const refuse = (code: string | null, message: string) => () =>
    vi
      .mocked(downloadPopulation)
      .mockResolvedValue(
        code === null ? { success: false } : { success: false, error: { code, message } },
      );

  it.each<[string, () => void, string]>([
    ["the Bridge's message", refuse("NOT_FOUND", "Job not found"), "Job not found"],
    ["the fallback", refuse(null, ""), "Export failed."],
    [
      "the unreachable text for an answer that is no JSON",
      refuse("MALFORMED_RESPONSE", "HTTP 502"),
      "Cannot reach Bridge API.",
    ],
    [
      "the network error's text for a Bridge that cannot be reached",
      refuse("NETWORK_ERROR", "Cannot reach Corvane API"),
      "Cannot reach Corvane API",
    ],
    [
      "no files for an empty answer",
      () => vi.mocked(downloadPopulation).mockResolvedValue(answer({})),
      "Export returned no files.",
    ],
    [
      "the download's failure",
      () => {
        vi.mocked(downloadPopulation).mockResolvedValue(answer({ "a.sql": "a" }));
        vi.mocked(saveFiles).mockResolvedValue({
          ok: false,
          message: "Could not save corvane-population-job-1.sql: Permission denied",
        });
      },
      "Could not save corvane-population-job-1.sql: Permission denied",
    ],
  ])("shows %s and records nothing", async (_case, arrange, text) => {
    arrange();
    setUp();
    await clickExport();

    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(screen.queryByTestId("export-done")).toBeNull();
    expect(history()).toEqual([]);
    expect(recordCorvaneCohortExport).not.toHaveBeenCalled();
    expect(exportButton()).toHaveTextContent("Export");
    expect(exportButton()).toBeEnabled();

    fireEvent.click(formatButton("SQL INSERT"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("reads Exporting... and stays disabled while the download runs", async () => {
    let finish: (result: BridgeResult<PopulationBlobs>) => void = () => {};
    vi.mocked(downloadPopulation).mockReturnValue(new Promise((done) => (finish = done)));
    setUp();
    await clickExport();
    expect(exportButton()).toHaveTextContent("Exporting...");
    expect(exportButton()).toBeDisabled();

    await act(async () => finish(answer({ "a.csv": "a" })));
    expect(exportButton()).toHaveTextContent("Export");
    expect(exportButton()).toBeEnabled();
    expect(screen.getByTestId("export-done")).toBeInTheDocument();
  });

  it("shows Exported and records the export only once the download has finished", async () => {
    let finish: (outcome: SaveOutcome) => void = () => {};
    vi.mocked(downloadPopulation).mockResolvedValue(answer({ "a.csv": "a" }));
    vi.mocked(saveFiles).mockReturnValue(new Promise((done) => (finish = done)));
    setUp();
    await clickExport();
    expect(saveFiles).toHaveBeenCalledOnce();
    expect(exportButton()).toHaveTextContent("Exporting...");
    expect(screen.queryByTestId("export-done")).toBeNull();
    expect(history()).toEqual([]);
    expect(recordCorvaneCohortExport).not.toHaveBeenCalled();

    await act(async () => finish({ ok: true }));
    expect(screen.getByTestId("export-done")).toHaveTextContent("Exported");
    expect(history()).toHaveLength(1);
    expect(recordCorvaneCohortExport).toHaveBeenCalledWith("csv");
  });

  it("previews fixed HL7 and FHIR samples", () => {
    setUp();
    const preview = () => screen.getByTestId("export-preview").textContent;

    fireEvent.click(formatButton("HL7 Stream"));
    expect(preview()).toBe(
      "MSH|^~\\&|CORVANE|FACILITY|DEST|FACILITY|202603081200||ADT^A01|MSG001|P|2.3\n" +
        "PID|1||MRN0001001||SMITH^JOHN||19650314|M|||123 MAIN ST^^CITY^ST^12345",
    );
    expect(preview()?.split("\\")).toHaveLength(2);

    fireEvent.click(formatButton("FHIR Bundle"));
    expect(preview()).toBe(`{
  "resourceType": "Bundle",
  "type": "collection",
  "entry": [
    {
      "resource": {
        "resourceType": "Patient",
        "id": "1",
        "name": [
          {
            "family": "Smith",
            "given": [
              "John"
            ]
          }
        ],
        "birthDate": "1965-03-14"
      }
    }
  ]
}`);
  });

  it("previews three sample rows for SQL and CSV", () => {
    setUp();
    const preview = () => screen.getByTestId("export-preview").textContent;

    fireEvent.click(formatButton("SQL INSERT"));
    const insert = "INSERT INTO patients (id, mrn, first_name, last_name, birth_date, sex, race)";
    expect(preview()?.split("\n")).toEqual([
      `${insert} VALUES (1, 'MRN0001001', 'John', 'Smith', '1965-03-14', 'M', 'White');`,
      `${insert} VALUES (2, 'MRN0001002', 'Maria', 'Garcia', '1982-07-22', 'F', 'Hispanic');`,
      `${insert} VALUES (3, 'MRN0001003', 'James', 'Williams', '1974-11-30', 'M', 'Black');`,
      "-- ... and more rows",
    ]);
    fireEvent.click(formatButton("CSV Archive"));
    expect(preview()).toBe(
      "id,mrn,first_name,last_name,birth_date,sex,race\n" +
        "1,MRN0001001,John,Smith,1965-03-14,M,White\n" +
        "2,MRN0001002,Maria,Garcia,1982-07-22,F,Hispanic\n" +
        "3,MRN0001003,James,Williams,1974-11-30,M,Black",
    );
  });
});
