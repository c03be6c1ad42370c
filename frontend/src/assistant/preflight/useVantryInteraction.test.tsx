import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, settle } from "../../test/async.ts";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { vantryShellPreflights } from "../../shared/ai/preflights.ts";
import type { VantryTopologyVerdict } from "../../shared/ai/topologyVerdict.ts";
import { approvalPolicyFromSettings } from "./approvalPolicy.ts";
import { failed, fakeSettingsClient, settingsWith, verdict } from "./testSupport.ts";
import { retryDelayMs, useVantryInteraction } from "./useVantryInteraction.ts";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const MANAGED = "This approval ceiling is managed by your organization.";
const ENFORCED = "This is the effective Bridge-enforced approval ceiling.";

async function mounted(fake: ReturnType<typeof fakeSettingsClient>, product = "corvane") {
  const view = renderHook(
    (p: { product: string }) => useVantryInteraction(fake.client, p.product),
    {
      initialProps: { product },
    },
  );
  await settle();
  return view;
}

/** Advances by `ms` and answers how many attempts ran meanwhile. */
async function attemptsDuring(fake: ReturnType<typeof fakeSettingsClient>, ms: number) {
  const before = fake.getEffective.mock.calls.length;
  await act(() => vi.advanceTimersByTimeAsync(ms));
  return fake.getEffective.mock.calls.length - before;
}

describe("approvalPolicyFromSettings", () => {
  it.each([
    ["read-only", "user", undefined, "read-only", "Read-only tools", false, ENFORCED],
    ["approved-writes", "user", "  ", "approved-writes", "Approved changes", false, ENFORCED],
    ["full", "user", undefined, "advisory", "Advisory", false, ENFORCED],
    [42, "organization", undefined, "advisory", "Advisory", true, MANAGED],
    ["read-only", "organization", "Set by IT.", "read-only", "Read-only tools", true, "Set by IT."],
  ])(
    "%s in scope %s, lock reason %j",
    (value, scope, lockReason, level, label, managed, reason) => {
      const settings = settingsWith(
        { "agent.maxAutonomy": value },
        { effectiveScope: scope, lockReason },
      );
      expect(approvalPolicyFromSettings(settings)).toEqual({
        maxAutonomy: level,
        label,
        managedByOrg: managed,
        reason,
      });
    },
  );

  it("reads a missing setting as advisory", () => {
    expect(approvalPolicyFromSettings(settingsWith({})).label).toBe("Advisory");
  });
});

describe("useVantryInteraction", () => {
  it("sends both checks and the settings read at once, and answers their results", async () => {
    const fake = fakeSettingsClient();
    const interpretation = deferred<BridgeResult<VantryTopologyVerdict>>();
    fake.script.interpretation = () => interpretation.promise;
    const view = renderHook(() => useVantryInteraction(fake.client, "corvane", "D2"));
    await settle();
    const requests = vantryShellPreflights("corvane", "D2");
    expect(fake.evaluateTopology.mock.calls).toEqual([[requests.interpretation], [requests.run]]);
    expect(fake.getEffective).toHaveBeenCalledTimes(1);
    expect(view.result.current.loading).toBe(true);

    interpretation.resolve({ success: true, data: verdict("i") });
    await settle();
    expect(view.result.current).toMatchObject({
      loading: false,
      interpretation: verdict("i"),
      run: verdict("shared.vantry-run"),
      policy: { maxAutonomy: "read-only", label: "Read-only tools" },
      error: undefined,
    });
  });

  it("stops retrying once one verdict succeeded, showing the other's failure", async () => {
    const fake = fakeSettingsClient();
    fake.script.run = () => failed("Run check failed.");
    const view = await mounted(fake);
    expect(view.result.current.interpretation).toBeDefined();
    expect(view.result.current.run).toBeUndefined();
    expect(view.result.current.error).toBe("Run check failed.");
    expect(await attemptsDuring(fake, 60_000)).toBe(0);
  });

  it("retries after 1, 2, 4, 8 and then every 8 s while both verdicts fail", async () => {
    expect([0, 1, 2, 3, 4, 10].map(retryDelayMs)).toEqual([1000, 2000, 4000, 8000, 8000, 8000]);
    const fake = fakeSettingsClient();
    fake.script.interpretation = () => failed("No interpretation.");
    fake.script.run = () => failed("No run.");
    const view = await mounted(fake);
    expect(view.result.current).toMatchObject({
      loading: false,
      error: "No interpretation.",
      policy: { maxAutonomy: "read-only" },
    });
    for (const wait of [1000, 2000, 4000, 8000, 8000, 8000]) {
      expect(await attemptsDuring(fake, wait - 1)).toBe(0);
      expect(await attemptsDuring(fake, 1)).toBe(1);
    }
    expect(view.result.current.policy).toBeDefined();
  });

  it("refresh during the 8 s wait runs at once and the next retry waits 1 s", async () => {
    const fake = fakeSettingsClient();
    fake.script.interpretation = () => failed("No interpretation.");
    fake.script.run = () => failed("No run.");
    const view = await mounted(fake);
    await attemptsDuring(fake, 1000 + 2000 + 4000);
    expect(await attemptsDuring(fake, 5000)).toBe(0);
    const before = fake.getEffective.mock.calls.length;
    act(() => view.result.current.refresh());
    expect(fake.getEffective.mock.calls.length).toBe(before + 1);
    await settle();
    expect(await attemptsDuring(fake, 999)).toBe(0);
    expect(await attemptsDuring(fake, 1)).toBe(1);
    // The cancelled 8 s wait does not fire later.
    expect(await attemptsDuring(fake, 1999)).toBe(0);
  });

  it("keeps the last results on screen while loading, and reports a throwing client", async () => {
    const fake = fakeSettingsClient();
    const view = await mounted(fake);
    const pending = deferred<BridgeResult<VantryTopologyVerdict>>();
    fake.script.interpretation = () => pending.promise;
    act(() => view.result.current.refresh());
    expect(view.result.current).toMatchObject({ loading: true, run: verdict("shared.vantry-run") });

    fake.evaluateTopology.mockImplementation(() => {
      throw new Error("boom");
    });
    act(() => view.result.current.refresh());
    await settle();
    expect(view.result.current).toMatchObject({
      loading: false,
      error: "The execution host could not verify Vantry capability.",
      run: verdict("shared.vantry-run"),
    });
    // The superseded attempt's late answer changes nothing.
    pending.resolve(failed("late"));
    await settle();
    expect(view.result.current.error).toBe(
      "The execution host could not verify Vantry capability.",
    );
    const tried = fake.evaluateTopology.mock.calls.length;
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(fake.evaluateTopology.mock.calls.length).toBe(tried + 1);
  });

  it("drops late answers and the pending retry on unmount or a change of product", async () => {
    const fake = fakeSettingsClient();
    fake.script.interpretation = () => failed("No interpretation.");
    fake.script.run = () => failed("No run.");
    const view = await mounted(fake);
    const late = deferred<BridgeResult<VantryTopologyVerdict>>();
    fake.script.interpretation = () => late.promise;
    view.rerender({ product: "other" });
    expect(fake.evaluateTopology).toHaveBeenLastCalledWith(vantryShellPreflights("other").run);
    expect(view.result.current.loading).toBe(true);
    view.unmount();
    late.resolve({ success: true, data: verdict("late") });
    await settle();
    expect(view.result.current.loading).toBe(true);
    expect(await attemptsDuring(fake, 60_000)).toBe(0);
  });
});
