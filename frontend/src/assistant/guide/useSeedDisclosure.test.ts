import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { DatabaseProvider, SeedReport } from "../../shared/population/types.ts";
import { useSeedDisclosure } from "./useSeedDisclosure.ts";

/** A dry run per call that the test answers when it wants. */
function pendingClient() {
  const answers: ((result: BridgeResult<SeedReport>) => void)[] = [];
  const dryRun = vi.fn(
    () => new Promise<BridgeResult<SeedReport>>((resolve) => answers.push(resolve)),
  );
  const answer = async (index: number, result: BridgeResult<SeedReport>) => {
    await act(async () => answers[index]!(result));
  };
  return { client: { dryRun, seed: vi.fn() }, dryRun, answer };
}

const ok = (tableName: string): BridgeResult<SeedReport> => ({
  success: true,
  data: { tableRowCounts: [{ tableName, rows: 3 }] },
});

type Props = { wanted: boolean; connection: string; provider?: DatabaseProvider };

function setup(initial: Props) {
  const fake = pendingClient();
  const hook = renderHook(
    ({ wanted, connection, provider = "postgres" }: Props) =>
      useSeedDisclosure(wanted, connection, provider, fake.client),
    { initialProps: initial },
  );
  return { ...fake, hook };
}

describe("useSeedDisclosure", () => {
  it.each<[string, Props]>([
    ["not wanted", { wanted: false, connection: "Host=h" }],
    ["no connection string", { wanted: true, connection: "  " }],
  ])("answers nothing and runs no dry run when %s", (_, props) => {
    const { hook, dryRun } = setup(props);
    expect(hook.result.current).toBeNull();
    expect(dryRun).not.toHaveBeenCalled();
  });

  it("loads, then is ready with the disclosure and the seed target", async () => {
    const { hook, dryRun, answer } = setup({ wanted: true, connection: "Host=h;Database=d" });
    expect(hook.result.current).toEqual({ status: "loading" });
    expect(dryRun).toHaveBeenCalledWith({
      connectionString: "Host=h;Database=d",
      provider: "postgres",
    });
    await answer(0, ok("patients"));
    const state = hook.result.current;
    expect(state?.status).toBe("ready");
    if (state?.status !== "ready") return;
    expect(state.disclosure.target).toBe("postgres · h/d");
    expect(state.seedTarget).toMatchObject({
      connectionString: "Host=h;Database=d",
      totalRowEstimate: 3,
    });
  });

  it.each<[string, BridgeResult<SeedReport>]>([
    ["a failed answer", { success: false, error: { code: "X", message: "no" } }],
    ["an answer without data", { success: true }],
  ])("is unavailable after %s", async (_, result) => {
    const { hook, answer } = setup({ wanted: true, connection: "Host=h" });
    await answer(0, result);
    expect(hook.result.current).toEqual({ status: "unavailable" });
  });

  it("discloses nothing when the plan is for another schema than the target's", async () => {
    const { hook, answer } = setup({ wanted: true, connection: "Host=h" });
    await answer(0, {
      success: true,
      data: { tableRowCounts: [{ tableName: "wards", rows: 9 }], targetTables: ["patients"] },
    } as BridgeResult<SeedReport>);
    expect(hook.result.current).toEqual({
      status: "mismatch",
      reason: expect.stringContaining("is not in the target (wards), which has 1 table."),
    });
  });

  it("drops an answer for an older target", async () => {
    const { hook, answer } = setup({ wanted: true, connection: "Host=old" });
    hook.rerender({ wanted: true, connection: "Host=new" });
    await answer(0, ok("old_table"));
    expect(hook.result.current).toEqual({ status: "loading" });
    await answer(1, ok("new_table"));
    const state = hook.result.current;
    expect(state?.status === "ready" && state.disclosure.tableEstimates[0]!.tableName).toBe(
      "new_table",
    );
  });

  it("drops an answer after it stopped being wanted, and starts afresh when wanted again", async () => {
    const { hook, dryRun, answer } = setup({ wanted: true, connection: "Host=h" });
    hook.rerender({ wanted: false, connection: "Host=h" });
    await answer(0, ok("t"));
    expect(hook.result.current).toBeNull();
    hook.rerender({ wanted: true, connection: "Host=h" });
    expect(hook.result.current).toEqual({ status: "loading" });
    expect(dryRun).toHaveBeenCalledTimes(2);
  });
});
