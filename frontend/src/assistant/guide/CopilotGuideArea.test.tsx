import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { SeedReport } from "../../shared/population/types.ts";
import { recordCorvaneAutomationRun } from "../../shared/valueHistory/corvaneValueHistory.ts";
import { CopilotGuideArea, NEEDS_MODEL_TEXT } from "./CopilotGuideArea.tsx";
import { CONSENT_NOTE } from "./disclosure.ts";
import type { GuidedPlaybookRun } from "./GuidedRun.tsx";
import { SEED_PLAYBOOK_ID, type Playbook, type PlaybookStep } from "./playbook.ts";

vi.mock("../../shared/valueHistory/corvaneValueHistory.ts", () => ({
  recordCorvaneAutomationRun: vi.fn(),
}));

const step = (id: string, effect: string, more: Partial<PlaybookStep> = {}): PlaybookStep => ({
  id,
  title: `Step ${id}`,
  tool: `corvane.${id}`,
  effect,
  requiresApproval: false,
  requiresVerification: false,
  checkpoint: false,
  optional: false,
  ...more,
});

const seedPlaybook: Playbook = {
  id: SEED_PLAYBOOK_ID,
  title: "Seed a test environment",
  summary: "Fill a test database with synthetic rows.",
  supportedExecutionBands: ["engine", "agent"],
  steps: [
    step("fingerprint", "read"),
    step("profile", "read", { optional: true, engineOnlyDegradation: "Skipped without a model." }),
    step("seed", "external-write", { requiresApproval: true, checkpoint: true }),
  ],
  editablePlan: ["Fingerprint the target", "Profile the tables", "Seed the target"],
};
const readPlaybook: Playbook = {
  id: "corvane.playbook.inspect",
  title: "Inspect the schema",
  summary: "Read only.",
  supportedExecutionBands: ["agent"],
  steps: [step("inspect", "read"), step("explain", "read", { optional: true })],
  editablePlan: ["Inspect"],
};

const URL_TARGET = "postgres://alice:s3cret@dbhost:5433/clinic";
const planned: SeedReport = {
  tableRowCounts: [
    { tableName: "Patients", rows: 40 },
    { tableName: "encounters", rows: 2 },
  ],
};
const fk = (passed: boolean) => ({
  constraintName: "fk_enc_patient",
  fromTable: "encounters",
  toTable: "Patients",
  passed,
  violationCount: passed ? 0 : 1,
});
const ok = (data: SeedReport & { targetTables?: string[] }): BridgeResult<SeedReport> => ({
  success: true,
  data,
});
const OTHER_SCHEMA =
  "The last generated population is for another schema: 10 of its 10 tables are not in the target (t0, t1, t2 and 7 more), which has 2 tables. Generate a population from the target's schema, then fingerprint the target again.";
const failure = (message: string): BridgeResult<SeedReport> => ({
  success: false,
  error: { code: "SEED_FAILED", message },
});

function fakeClient(dryRun: BridgeResult<SeedReport>, seed = ok(planned)) {
  return {
    dryRun: vi.fn(async () => dryRun),
    seed: vi.fn(async () => seed),
  };
}

function open(
  playbook: Playbook,
  props: {
    guidedAvailable?: boolean;
    streaming?: boolean;
    client?: ReturnType<typeof fakeClient>;
  } = {},
) {
  const onRun = vi.fn();
  const client = props.client ?? fakeClient(ok(planned));
  const view = render(
    <CopilotGuideArea
      playbooks={[seedPlaybook, readPlaybook]}
      guidedAvailable={props.guidedAvailable ?? false}
      streaming={props.streaming ?? false}
      onRun={onRun}
      client={client}
    />,
  );
  fireEvent.click(screen.getByRole("button", { name: new RegExp(playbook.title) }));
  return { onRun, client, view };
}

const stepRow = (id: string) => document.querySelector<HTMLElement>(`[data-step-id="${id}"]`)!;
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

beforeEach(() => {
  vi.mocked(recordCorvaneAutomationRun).mockClear();
  useCorvaneStore.setState({ connectionString: URL_TARGET, provider: "postgres" });
});

describe("the playbook list", () => {
  it("lists the playbooks, opens one and goes back", () => {
    render(
      <CopilotGuideArea
        playbooks={[seedPlaybook]}
        guidedAvailable={false}
        streaming={false}
        onRun={vi.fn()}
        client={fakeClient(ok(planned))}
      />,
    );
    expect(screen.getByText("bands engine · agent · 3 steps")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Seed a test environment/ }));
    expect(screen.getByRole("checkbox", { name: "Include step: Step profile" })).toBeTruthy();
    expect(within(stepRow("profile")).getByRole("img", { name: "Skipped" })).toBeTruthy();
    click("Back to playbooks");
    expect(screen.queryByRole("button", { name: "Back to playbooks" })).toBeNull();
  });
});

describe("the deterministic seed walk", () => {
  it("fingerprints, discloses, seeds the approved target and reconciles", async () => {
    const { client } = open(seedPlaybook);
    expect(screen.getByText("Skipped without a model.")).toBeTruthy();
    click("Fingerprint the connected target");
    await screen.findByText("sch-775f6072");
    expect(client.dryRun).toHaveBeenCalledWith({
      connectionString: URL_TARGET,
      provider: "postgres",
    });
    expect(screen.getByText("postgres · dbhost:5433/clinic")).toBeTruthy();
    expect(screen.queryByText(/alice|s3cret/)).toBeNull();
    expect(screen.getByText("2 tables · 42 planned rows disclosed for approval.")).toBeTruthy();
    expect(screen.getByText(CONSENT_NOTE)).toBeTruthy();

    act(() => useCorvaneStore.setState({ connectionString: "Host=elsewhere;Database=prod" }));
    click("Approve and run the seed");
    await screen.findByText(
      "Seed reconciled — 42 database-confirmed rows match the approved plan.",
    );
    expect(client.seed).toHaveBeenCalledWith({
      connectionString: URL_TARGET,
      provider: "postgres",
    });
    expect(within(stepRow("seed")).getByRole("img", { name: "Done" })).toBeTruthy();
    expect(recordCorvaneAutomationRun).toHaveBeenCalledWith("passed");

    click("Start over");
    expect(screen.getByRole("button", { name: "Fingerprint the connected target" })).toBeTruthy();
  });

  it("completes unreconciled after a failed FK check, with no value receipt", async () => {
    open(seedPlaybook, {
      client: fakeClient(ok(planned), ok({ ...planned, fkIntegrity: [fk(false)] })),
    });
    click("Fingerprint the connected target");
    fireEvent.click(await screen.findByRole("button", { name: "Approve and run the seed" }));
    await screen.findByText(
      "The confirmed counts did not reconcile — review the target before seeding again.",
    );
    expect(
      screen.getByText(/FK check fk_enc_patient \(encounters → Patients\) reported 1 violation/),
    ).toBeTruthy();
    expect(within(stepRow("seed")).getByRole("img", { name: "Failed" })).toBeTruthy();
    expect(recordCorvaneAutomationRun).not.toHaveBeenCalled();
  });

  it("offers Try again after a failed dry run, with the store's current target", async () => {
    const { client } = open(seedPlaybook, { client: fakeClient(failure("Bridge said no")) });
    click("Fingerprint the connected target");
    await screen.findByText("Bridge said no");
    expect(within(stepRow("fingerprint")).getByRole("img", { name: "Failed" })).toBeTruthy();
    useCorvaneStore.setState({ connectionString: "Host=next" });
    client.dryRun.mockResolvedValueOnce(ok(planned));
    click("Try again");
    await screen.findByRole("button", { name: "Approve and run the seed" });
    expect(client.dryRun).toHaveBeenLastCalledWith({
      connectionString: "Host=next",
      provider: "postgres",
    });
  });

  it("offers Start over after a failed seed", async () => {
    open(seedPlaybook, { client: fakeClient(ok(planned), { success: false }) });
    click("Fingerprint the connected target");
    fireEvent.click(await screen.findByRole("button", { name: "Approve and run the seed" }));
    await screen.findByText("The seed did not complete.");
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
    click("Start over");
    expect(screen.getByRole("button", { name: "Fingerprint the connected target" })).toBeTruthy();
  });

  it("stops before the disclosure when the plan is for another schema", async () => {
    const tenTables = Array.from({ length: 10 }, (_, i) => ({ tableName: `t${i}`, rows: 100 }));
    const { client } = open(seedPlaybook, {
      client: fakeClient(
        ok({ tableRowCounts: tenTables, targetTables: ["Patients", "encounters"] }),
      ),
    });
    click("Fingerprint the connected target");
    await screen.findByText(OTHER_SCHEMA);
    expect(screen.queryByText(CONSENT_NOTE)).toBeNull();
    expect(screen.queryByRole("button", { name: "Approve and run the seed" })).toBeNull();
    expect(screen.queryByText(/planned rows disclosed/)).toBeNull();
    expect(within(stepRow("fingerprint")).getByRole("img", { name: "Failed" })).toBeTruthy();
    expect(client.seed).not.toHaveBeenCalled();

    client.dryRun.mockResolvedValueOnce(
      ok({ ...planned, targetTables: ["patients", "Encounters"] }),
    );
    click("Try again");
    await screen.findByRole("button", { name: "Approve and run the seed" });
  });

  it("stops at the undisclosed target without a connection string", () => {
    useCorvaneStore.setState({ connectionString: "  " });
    const { client } = open(seedPlaybook);
    click("Fingerprint the connected target");
    expect(
      screen.getByText(
        "No seed target is disclosed — connect a target database before running this walk.",
      ),
    ).toBeTruthy();
    expect(client.dryRun).not.toHaveBeenCalled();
    expect(screen.queryByRole("button", { name: /Try again|Start over/ })).toBeNull();
  });

  it("is not offered for other playbooks", () => {
    open(readPlaybook);
    expect(screen.getByText(NEEDS_MODEL_TEXT)).toBeTruthy();
    expect(screen.queryByRole("button", { name: /Run playbook|Fingerprint/ })).toBeNull();
  });
});

describe("guided runs", () => {
  const runButton = () => screen.getByRole<HTMLButtonElement>("button", { name: "Run playbook" });

  it.each<[string, string, BridgeResult<SeedReport> | "pending", boolean, string]>([
    ["streaming", URL_TARGET, ok(planned), true, "A run is already in progress."],
    [
      "no target",
      "",
      ok(planned),
      false,
      "Connect a target database before this plan can be approved.",
    ],
    [
      "a dry run that failed",
      URL_TARGET,
      failure("no"),
      false,
      "The zero-write dry-run could not disclose the seed target, so this plan cannot be approved.",
    ],
    [
      "a plan for another schema",
      URL_TARGET,
      ok({ ...planned, targetTables: ["wards"] }),
      false,
      "The last generated population is for another schema: 2 of its 2 tables are not in the target (Patients, encounters), which has 1 table. Generate a population from the target's schema, then fingerprint the target again.",
    ],
    [
      "a dry run under way",
      URL_TARGET,
      "pending",
      false,
      "Building the seed disclosure from a zero-write dry-run…",
    ],
  ])(
    "the run button is disabled with %s",
    async (_, connectionString, dryRun, streaming, reason) => {
      useCorvaneStore.setState({ connectionString });
      const client = fakeClient(ok(planned));
      client.dryRun.mockImplementation(() =>
        dryRun === "pending" ? new Promise(() => {}) : Promise.resolve(dryRun),
      );
      open(seedPlaybook, { guidedAvailable: true, streaming, client });
      await waitFor(() => expect(screen.getByText(reason)).toBeTruthy());
      expect(runButton().disabled).toBe(true);
      expect(runButton().title).toBe(reason);
      expect(screen.queryByText("Skipped without a model.")).toBeNull();
    },
  );

  it("runs a writing plan with its seed target once disclosed", async () => {
    const { onRun } = open(seedPlaybook, { guidedAvailable: true });
    await screen.findByText("2 approved steps");
    expect(screen.getByText(CONSENT_NOTE)).toBeTruthy();
    fireEvent.click(runButton());
    expect(onRun).toHaveBeenCalledWith({
      playbook: seedPlaybook,
      approvedPlan: ["Fingerprint the target", "Seed the target"],
      seedTarget: expect.objectContaining({ fingerprint: "sch-775f6072", totalRowEstimate: 42 }),
    });
  });

  it("hands on a seed target whose only credentials are in its connection string", async () => {
    const libpq = "host=localhost dbname=hospital user=alice password=Hunter2Seed";
    useCorvaneStore.setState({ connectionString: libpq });
    const { onRun } = open(seedPlaybook, { guidedAvailable: true });
    await screen.findByText("postgres · localhost/hospital");
    expect(screen.queryByText(/alice|Hunter2Seed/)).toBeNull();
    fireEvent.click(runButton());
    const [run] = onRun.mock.calls[0] as [GuidedPlaybookRun];
    const { connectionString, ...disclosed } = run.seedTarget!;
    expect(connectionString).toBe(libpq);
    expect(disclosed.summary).toBe("postgres · localhost/hospital");
    expect(JSON.stringify(disclosed)).not.toMatch(/alice|Hunter2Seed/);
  });

  it("adds an included optional step to the plan at its position, without a seed target when nothing writes", () => {
    const { onRun, client } = open(readPlaybook, { guidedAvailable: true });
    expect(screen.getByText("1 approved step")).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: "Include step: Step explain" }));
    fireEvent.click(runButton());
    expect(onRun).toHaveBeenCalledWith({
      playbook: readPlaybook,
      approvedPlan: ["Inspect", "[corvane.explain] Step explain"],
    });
    expect(client.dryRun).not.toHaveBeenCalled();
  });
});
