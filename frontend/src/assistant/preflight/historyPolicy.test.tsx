import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, settle } from "../../test/async.ts";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import { historyPolicyFromSettings, useAIHistoryPolicy } from "./historyPolicy.ts";
import { failed, fakeSettingsClient, settingsWith } from "./testSupport.ts";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const history = (retentionDays: unknown, maxThreads: unknown) =>
  settingsWith({ "history.retentionDays": retentionDays, "history.maxThreads": maxThreads });

describe("historyPolicyFromSettings", () => {
  it.each<[string, EffectiveSettings | undefined, unknown]>([
    ["no settings", undefined, undefined],
    ["session only, none kept", history(0, 0), { retentionDays: 0, maxThreads: 0 }],
    ["the widest", history(90, 200), { retentionDays: 90, maxThreads: 200 }],
    ["a week", history(7, 50), { retentionDays: 7, maxThreads: 50 }],
    ["14 days", history(14, 50), undefined],
    ["201 threads", history(30, 201), undefined],
    ["negative threads", history(30, -1), undefined],
    ["text values", history("30", "50"), undefined],
    ["not finite", history(Number.NaN, Number.POSITIVE_INFINITY), undefined],
    ["missing keys", settingsWith({}), undefined],
  ])("%s", (_name, settings, expected) => {
    expect(historyPolicyFromSettings(settings)).toEqual(expected);
  });
});

describe("useAIHistoryPolicy", () => {
  it.each<[string, () => BridgeResult<EffectiveSettings> | Promise<never>, unknown[]]>([
    [
      "a valid policy",
      () => ({ success: true, data: history(7, 20) }),
      [[{ retentionDays: 7, maxThreads: 20 }]],
    ],
    ["an invalid policy", () => ({ success: true, data: history(14, 20) }), []],
    ["a failed load", () => failed("offline"), []],
    ["a rejected load", () => Promise.reject(new Error("boom")), []],
  ])("applies %s only when valid", async (_name, answer, calls) => {
    const fake = fakeSettingsClient();
    fake.script.settings = answer as typeof fake.script.settings;
    const apply = vi.fn();
    renderHook(() => useAIHistoryPolicy(fake.client, apply));
    await settle();
    expect(apply.mock.calls).toEqual(calls);
    expect(fake.getEffective).toHaveBeenCalledTimes(1);
  });

  it("ignores a load that finishes after unmount", async () => {
    const fake = fakeSettingsClient();
    const load = deferred<BridgeResult<EffectiveSettings>>();
    fake.script.settings = () => load.promise;
    const apply = vi.fn();
    const view = renderHook(() => useAIHistoryPolicy(fake.client, apply));
    view.unmount();
    load.resolve({ success: true, data: history(7, 20) });
    await settle();
    expect(apply).not.toHaveBeenCalled();
  });
});
