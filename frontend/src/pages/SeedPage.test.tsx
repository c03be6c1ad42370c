import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { reportSeedDryRun } from "../shared/ambient/ambientSignals.ts";
import { useSelectionStore } from "../shared/selection/selectionStore.ts";
import * as api from "../populations/api.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { FkIntegrityCheck, SeedReport } from "../shared/population/types.ts";
import { SEED_PANE, SeedPage } from "./SeedPage.tsx";

vi.mock("../populations/api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../populations/api.ts")>()),
  dryRun: vi.fn(),
}));
vi.mock("../shared/ambient/ambientSignals.ts", () => ({
  reportSeedDryRun: vi.fn(),
  clearSeedDryRunSignal: vi.fn(),
}));

// jsdom lacks what the provider list box uses to position and scroll itself.
beforeAll(() => {
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
});

const NO_PLAN =
  "Could not build a seed plan. Generate a population first, then return here to seed it.";
const FK: FkIntegrityCheck = {
  constraintName: "fk_enc_patient",
  fromTable: "encounters",
  toTable: "patients",
  passed: true,
  violationCount: 0,
};
const PLAN: api.BridgeResult<SeedReport> = {
  success: true,
  data: {
    sql: "INSERT ...",
    tableRowCounts: [{ tableName: "patients", rows: 4200 }],
    fkIntegrity: [FK],
  },
};

const field = () => screen.getByLabelText("Connection String");
const configureButton = () => screen.getByRole("button", { name: /Configure Seed|Configuring/ });

async function configure() {
  fireEvent.click(configureButton());
  await screen.findByRole("button", { name: "Configure Seed" });
}

beforeEach(() => {
  vi.clearAllMocks();
  useCorvaneStore.setState({
    provider: "postgres",
    connectionString: "",
    activeJobId: "job-7",
    jobProgress: null,
  });
});

describe("SeedPage", () => {
  it("publishes the provider and the active job, never the connection string, until left", () => {
    useCorvaneStore.setState({ provider: "mysql", connectionString: "Host=stored;Password=pw" });
    const pane = () => useSelectionStore.getState().paneSelections[SEED_PANE];
    const view = render(<SeedPage />);
    expect(pane()).toEqual({ kind: SEED_PANE, provider: "mysql", activeJobId: "job-7" });

    fireEvent.change(field(), { target: { value: "Host=typed;Password=secret" } });
    act(() => useCorvaneStore.setState({ activeJobId: null }));
    expect(pane()).toEqual({ kind: SEED_PANE, provider: "mysql" });
    expect(JSON.stringify(useSelectionStore.getState())).not.toContain("Host=");

    view.unmount();
    expect(pane()).toBeUndefined();
    expect(useSelectionStore.getState().currentPaneKey).toBeNull();
  });

  it("starts from the store's target without writing to it", () => {
    useCorvaneStore.setState({ provider: "mysql", connectionString: "Host=stored" });
    render(<SeedPage />);
    expect(screen.getByRole("heading", { level: 1, name: "Database Seeding" })).toBeVisible();
    expect(screen.getByTestId("seed-provider")).toHaveTextContent("MySQL");
    expect(field()).toHaveValue("Host=stored");

    fireEvent.change(field(), { target: { value: "Host=typed" } });
    expect(useCorvaneStore.getState().connectionString).toBe("Host=stored");
  });

  it("keeps Configure Seed disabled while the connection string is blank", () => {
    render(<SeedPage />);
    expect(configureButton()).toBeDisabled();
    fireEvent.change(field(), { target: { value: "   " } });
    expect(configureButton()).toBeDisabled();
    fireEvent.change(field(), { target: { value: " Host=x " } });
    expect(configureButton()).toBeEnabled();
  });

  it("shows the plan of a dry run with the typed target and reports it", async () => {
    const user = userEvent.setup();
    let answer: (result: api.BridgeResult<SeedReport>) => void = () => {};
    vi.mocked(api.dryRun).mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    render(<SeedPage />);
    await user.click(within(screen.getByTestId("seed-provider")).getByRole("combobox"));
    await user.click(screen.getByRole("option", { name: "SQL Server" }));
    fireEvent.change(field(), { target: { value: " Host=x " } });

    fireEvent.click(configureButton());
    expect(configureButton()).toHaveTextContent("Configuring...");
    expect(configureButton()).toBeDisabled();
    await act(async () => answer(PLAN));

    expect(api.dryRun).toHaveBeenCalledWith({
      connectionString: " Host=x ",
      provider: "sqlserver",
    });
    expect(within(screen.getByTestId("seed-row-counts")).getByText("4,200")).toBeInTheDocument();
    expect(reportSeedDryRun).toHaveBeenCalledWith("job-7", [FK]);
    expect(useCorvaneStore.getState().provider).toBe("postgres");

    // The plan's actions use the form as it stands now.
    vi.mocked(api.dryRun).mockResolvedValueOnce(PLAN);
    fireEvent.change(field(), { target: { value: "Host=y" } });
    fireEvent.click(screen.getByRole("button", { name: "Dry Run" }));
    expect(await screen.findByText("INSERT ...")).toBeInTheDocument();
    expect(api.dryRun).toHaveBeenLastCalledWith({
      connectionString: "Host=y",
      provider: "sqlserver",
    });
  });

  const noJob = { success: false, error: { code: "NO_JOB", message: "No job" } };
  const malformed = { success: false, error: { code: "MALFORMED_RESPONSE", message: "502" } };
  const offline = { success: false, error: { code: "NETWORK_ERROR", message: "Cannot reach" } };
  it.each([
    ["the Bridge's message", noJob, "No job"],
    ["no message", { success: false }, NO_PLAN],
    ["no data", { success: true }, NO_PLAN],
    ["a failed call", malformed, NO_PLAN],
    ["an unreachable Bridge (its envelope)", offline, "Cannot reach"],
  ])("hides the plan and shows %s when a configure fails", async (_case, failure, text) => {
    vi.mocked(api.dryRun).mockResolvedValueOnce(PLAN).mockResolvedValueOnce(failure);
    render(<SeedPage />);
    fireEvent.change(field(), { target: { value: "Host=x" } });
    await configure();
    expect(screen.getByTestId("seed-row-counts")).toBeInTheDocument();

    await configure();
    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(screen.queryByTestId("seed-row-counts")).not.toBeInTheDocument();
    expect(reportSeedDryRun).toHaveBeenCalledTimes(1);
  });

  it("shows the live view of a running generation above the form", () => {
    useCorvaneStore.setState({
      jobProgress: {
        status: "running",
        progressPercent: 10,
        generatedCount: 1000,
        totalCount: 10_000,
        validationErrorCount: 0,
      },
    });
    render(<SeedPage />);
    expect(screen.getByText("Records generated")).toBeInTheDocument();
  });
});
