import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { clearSeedDryRunSignal, reportSeedDryRun } from "../../shared/ambient/ambientSignals.ts";
import {
  SAMPLE_CONNECTION,
  SAMPLE_FK,
  SAMPLE_LIBRARY,
  SAMPLE_PROVIDER,
  SAMPLE_ROW_COUNTS,
  SampleDataProvider,
} from "../tour/sampleData.tsx";
import * as api from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { FkIntegrityCheck, TableRowCount } from "../../shared/population/types.ts";
import { SeedResults } from "./SeedResults.tsx";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  dryRun: vi.fn(),
  seed: vi.fn(),
  cleanup: vi.fn(),
}));
vi.mock("../../shared/ambient/ambientSignals.ts", () => ({
  reportSeedDryRun: vi.fn(),
  clearSeedDryRunSignal: vi.fn(),
}));

const CONNECTION = "Host=db;Password=secret";
const ROWS: TableRowCount[] = [
  { tableName: "patients", rows: 1234 },
  { tableName: "encounters", rows: 50 },
];
const FK: FkIntegrityCheck[] = [
  {
    constraintName: "fk_enc_patient",
    fromTable: "encounters",
    toTable: "patients",
    passed: true,
    violationCount: 0,
  },
  {
    constraintName: "fk_lab_enc",
    fromTable: "labs",
    toTable: "encounters",
    passed: false,
    violationCount: 3,
  },
];

function show(rows = ROWS, fk = FK) {
  render(
    <SeedResults
      tableRowCounts={rows}
      fkIntegrity={fk}
      connectionString={CONNECTION}
      provider="mysql"
    />,
  );
}

const button = (name: string) => screen.getByRole("button", { name });

async function confirmCleanup() {
  fireEvent.click(button("Cleanup"));
  fireEvent.click(await screen.findByRole("button", { name: "Confirm Cleanup" }));
}

beforeEach(() => {
  vi.clearAllMocks();
  useCorvaneStore.setState({ activeJobId: "job-9" });
});

describe("SeedResults plan", () => {
  it("lists the rows per table and each foreign-key check with its status", () => {
    show();
    const rows = within(screen.getByTestId("seed-row-counts"));
    expect(rows.getByText("1,234")).toHaveClass("text-status-success");
    expect(rows.getByText("encounters")).toBeInTheDocument();
    expect(screen.getByText("labs → encounters")).toBeInTheDocument();
    expect(screen.getByText("Pass")).toBeInTheDocument();
    expect(screen.getByText("Fail (3)")).toBeInTheDocument();
  });

  it("has an empty text for each table", () => {
    show([], []);
    expect(screen.getByText("No tables were mapped for this population.")).toBeInTheDocument();
    expect(screen.getByText("No cross-table foreign keys in this schema.")).toBeInTheDocument();
  });
});

describe("SeedResults actions", () => {
  it("shows the dry run's SQL, keeps its tables and reports the dry run", async () => {
    vi.mocked(api.dryRun).mockResolvedValue({
      success: true,
      data: { sql: "INSERT INTO patients ...", tableRowCounts: [], fkIntegrity: [FK[0]] },
    });
    show();
    fireEvent.click(button("Dry Run"));
    expect(await screen.findByText("INSERT INTO patients ...")).toBeInTheDocument();
    expect(screen.getByText("Dry-Run SQL Preview")).toBeInTheDocument();
    expect(api.dryRun).toHaveBeenCalledWith({ connectionString: CONNECTION, provider: "mysql" });
    expect(reportSeedDryRun).toHaveBeenCalledWith("job-9", [FK[0]]);
    expect(screen.getByText("Fail (3)")).toBeInTheDocument();
  });

  it("shows the seed's message and clears the dry-run signal", async () => {
    vi.mocked(api.seed).mockResolvedValue({ success: true, data: { message: "Seeded 1,284" } });
    show();
    fireEvent.click(button("Seed Database"));
    expect(await screen.findByText("Seeded 1,284")).toHaveClass("text-status-success");
    expect(api.seed).toHaveBeenCalledWith({ connectionString: CONNECTION, provider: "mysql" });
    expect(clearSeedDryRunSignal).toHaveBeenCalledOnce();
  });

  it("sends no cleanup when the dialog is cancelled", async () => {
    show();
    fireEvent.click(button("Cleanup"));
    const dialog = await screen.findByRole("dialog", { name: "Remove Synthetic Data" });
    expect(dialog).toHaveTextContent(
      "This will permanently remove all synthetic data that was seeded into the target " +
        "database. This action cannot be undone.",
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).not.toBeInTheDocument());
    expect(api.cleanup).not.toHaveBeenCalled();
  });

  it("cleans up after confirmation and says the data is gone", async () => {
    vi.mocked(api.cleanup).mockResolvedValue({ success: true });
    show();
    await confirmCleanup();
    expect(await screen.findByText("Synthetic data has been removed.")).toHaveClass(
      "text-status-error",
    );
    expect(api.cleanup).toHaveBeenCalledWith(CONNECTION, "mysql");
    expect(screen.queryByRole("dialog")).not.toBeInTheDocument();
  });

  it("disables all three buttons while one action runs", async () => {
    let answer: (result: api.BridgeResult<never>) => void = () => {};
    vi.mocked(api.seed).mockReturnValue(new Promise((resolve) => (answer = resolve)));
    show();
    fireEvent.click(button("Seed Database"));
    for (const name of ["Dry Run", "Seed Database", "Cleanup"]) expect(button(name)).toBeDisabled();
    await act(async () => answer({ success: false }));
    for (const name of ["Dry Run", "Seed Database", "Cleanup"]) expect(button(name)).toBeEnabled();
  });

  const refused = { success: false, error: { code: "SEED_FAILED", message: "Target refused" } };
  const malformed = { success: false, error: { code: "MALFORMED_RESPONSE", message: "HTTP 502" } };
  const offline = { success: false, error: { code: "NETWORK_ERROR", message: "Cannot reach" } };
  it.each([
    ["dry run", "dryRun", refused, "Target refused"],
    ["dry run", "dryRun", { success: false }, "Dry run failed."],
    ["dry run", "dryRun", { success: true }, "Dry run failed."],
    ["seed", "seed", malformed, "Cannot reach Bridge API."],
    ["seed", "seed", offline, "Cannot reach"],
    ["seed", "seed", { success: false }, "Seeding failed."],
    ["cleanup", "cleanup", refused, "Target refused"],
    ["cleanup", "cleanup", { success: false }, "Cleanup failed."],
  ] as const)("shows why a %s failed: %j", async (_name, call, answer, text) => {
    vi.mocked(api[call]).mockResolvedValue(answer);
    show();
    if (call === "cleanup") await confirmCleanup();
    else fireEvent.click(button(call === "seed" ? "Seed Database" : "Dry Run"));
    expect(await screen.findByRole("alert")).toHaveTextContent(text);
    expect(button("Dry Run")).toBeEnabled();
    expect(screen.queryByText("Dry-Run SQL Preview")).not.toBeInTheDocument();
    expect(screen.queryByText("Synthetic data has been removed.")).not.toBeInTheDocument();
    expect(reportSeedDryRun).not.toHaveBeenCalled();
    expect(clearSeedDryRunSignal).not.toHaveBeenCalled();
  });
});

describe("SeedResults over the tour's sample data", () => {
  it("shows the sample plan with every action off, so nothing reaches the Bridge", () => {
    render(
      <SampleDataProvider active data={{ library: SAMPLE_LIBRARY }}>
        <SeedResults
          tableRowCounts={SAMPLE_ROW_COUNTS}
          fkIntegrity={SAMPLE_FK}
          connectionString={SAMPLE_CONNECTION}
          provider={SAMPLE_PROVIDER}
        />
      </SampleDataProvider>,
    );
    expect(within(screen.getByTestId("seed-row-counts")).getByText("250")).toBeInTheDocument();
    expect(screen.getByText("fk_encounters_patient_id")).toBeInTheDocument();
    for (const name of ["Dry Run", "Seed Database", "Cleanup"]) {
      expect(button(name)).toBeDisabled();
      fireEvent.click(button(name));
    }
    expect(screen.queryByText("Remove Synthetic Data")).not.toBeInTheDocument();
    for (const call of [api.dryRun, api.seed, api.cleanup]) expect(call).not.toHaveBeenCalled();
  });
});
