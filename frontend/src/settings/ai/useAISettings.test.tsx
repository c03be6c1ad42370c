import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { AISettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import { effectiveSettings, OPERATIONS } from "../../shared/ai/testSupport.ts";
import { useAISettings, type AISettings } from "./useAISettings.ts";

type Answer = BridgeResult<unknown>;
const ok = (data?: unknown): Answer =>
  data === undefined ? { success: true } : { success: true, data };
const refused = (code?: string, message?: string): Answer =>
  code === undefined
    ? { success: false }
    : { success: false, error: { code, message: message ?? "" } };
const CONFLICT = refused("SETTINGS_REVISION_CONFLICT", "Settings changed since you loaded them.");
const HOSTED = { model: "m", workspaceId: "w", workspaceAdminAuthorized: false };

/** A client whose calls succeed without data; the loads answer `loads` in turn. */
function fakeClient(...loads: Answer[]) {
  const answer = () => vi.fn(async (..._args: unknown[]): Promise<Answer> => ok());
  const client = {
    getEffective: vi.fn(async () => loads.shift() ?? ok(effectiveSettings("r-last"))),
    evaluateTopology: answer(),
    configureProvider: answer(),
    removeCredential: answer(),
    testConnection: answer(),
    testCapability: answer(),
    revealTarget: answer(),
    setAutonomy: answer(),
    setCapabilityOverride: answer(),
    setOperations: answer(),
    configureHostedInference: answer(),
    stopAllRuns: answer(),
    exportSupportBundle: answer(),
  };
  return client;
}

async function mounted(client: ReturnType<typeof fakeClient>) {
  const view = renderHook(() => useAISettings(client as unknown as AISettingsClient));
  await waitFor(() => expect(view.result.current.loading).toBe(false));
  return view;
}

type Action = Exclude<
  keyof AISettings,
  "settings" | "loading" | "error" | "refresh" | "exportSupportBundle"
>;
const RUN: Record<Action, (s: AISettings) => Promise<unknown>> = {
  configureProvider: (s) => s.configureProvider({ provider: "local" }),
  removeCredential: (s) => s.removeCredential("local"),
  testConnection: (s) => s.testConnection("local"),
  testCapability: (s) => s.testCapability("local"),
  revealTarget: (s) => s.revealTarget("local"),
  setAutonomy: (s) => s.setAutonomy("read-only"),
  setCapabilityOverride: (s) => s.setCapabilityOverride(true),
  setOperations: (s) => s.setOperations(OPERATIONS),
  configureHostedInference: (s) => s.configureHostedInference(HOSTED),
  stopAllRuns: (s) => s.stopAllRuns(),
};

describe("useAISettings revision protocol", () => {
  it("sends the loaded revision with every change that carries one", async () => {
    const client = fakeClient(ok(effectiveSettings("r1")));
    const view = await mounted(client);
    for (const run of Object.values(RUN)) await act(() => run(view.result.current));
    expect(client.configureProvider).toHaveBeenCalledWith({
      provider: "local",
      expectedRevision: "r1",
    });
    expect(client.removeCredential).toHaveBeenCalledWith("local", "r1");
    expect(client.testCapability).toHaveBeenCalledWith("local", "r1");
    expect(client.setAutonomy).toHaveBeenCalledWith("read-only", "r1");
    expect(client.setCapabilityOverride).toHaveBeenCalledWith(true, "r1");
    expect(client.setOperations).toHaveBeenCalledWith(OPERATIONS, "r1");
    expect(client.configureHostedInference).toHaveBeenCalledWith(HOSTED, "r1");
    expect(client.testConnection).toHaveBeenCalledWith("local");
    expect(client.revealTarget).toHaveBeenCalledWith("local");
    // The hook reloads only where told to; a success leaves that to the surface.
    expect(client.getEffective).toHaveBeenCalledTimes(1);
  });

  it("before a successful load sends an empty revision, and none at all for a provider", async () => {
    const client = fakeClient(refused("NETWORK_ERROR", "Can't reach the Bridge"));
    const view = await mounted(client);
    expect(view.result.current).toMatchObject({ settings: null, error: "Can't reach the Bridge" });
    await act(() => view.result.current.setAutonomy("advisory"));
    await act(() =>
      view.result.current.configureProvider({ provider: "local", expectedRevision: "stale" }),
    );
    await act(() => view.result.current.removeCredential("local"));
    expect(client.setAutonomy).toHaveBeenCalledWith("advisory", "");
    expect(client.configureProvider).toHaveBeenCalledWith({ provider: "local" });
    expect(client.removeCredential).toHaveBeenCalledWith("local", "");
  });

  it.each<Action>([
    "configureProvider",
    "removeCredential",
    "testCapability",
    "setAutonomy",
    "setCapabilityOverride",
    "setOperations",
    "configureHostedInference",
  ])("%s: a conflict reloads once, awaited, and answers the Bridge's message", async (action) => {
    let finishReload: (answer: Answer) => void = () => {};
    const client = fakeClient(ok(effectiveSettings("r1")));
    const view = await mounted(client);
    client.getEffective.mockImplementationOnce(
      () => new Promise<Answer>((resolve) => (finishReload = resolve)),
    );
    client[action].mockResolvedValueOnce(CONFLICT);
    let outcome: unknown = "pending";
    const answering = act(async () => {
      outcome = await RUN[action](view.result.current);
    });
    await waitFor(() => expect(client.getEffective).toHaveBeenCalledTimes(2));
    expect(outcome).toBe("pending");
    finishReload(ok(effectiveSettings("r2")));
    await answering;
    expect(outcome).toEqual({
      success: false,
      message: "Settings changed since you loaded them.",
      conflict: true,
    });
    expect(view.result.current.settings?.revision).toBe("r2");
    expect(client[action]).toHaveBeenCalledTimes(1);
    expect(client.getEffective).toHaveBeenCalledTimes(2);
  });

  it.each<Action>(["testConnection", "revealTarget", "stopAllRuns"])(
    "%s never reloads, even on a failure or a conflict code",
    async (action) => {
      const client = fakeClient(ok(effectiveSettings("r1")));
      const view = await mounted(client);
      client[action].mockResolvedValueOnce(CONFLICT).mockResolvedValueOnce(refused());
      await act(() => RUN[action](view.result.current));
      await act(() => RUN[action](view.result.current));
      await act(() => view.result.current.exportSupportBundle());
      client.exportSupportBundle.mockResolvedValueOnce(CONFLICT);
      await act(() => view.result.current.exportSupportBundle());
      expect(client.getEffective).toHaveBeenCalledTimes(1);
    },
  );

  it("keeps the last settings when a later load fails, and exposes its message", async () => {
    const client = fakeClient(
      ok(effectiveSettings("r1")),
      refused("NETWORK_ERROR", "Can't reach the Bridge"),
    );
    const view = await mounted(client);
    await act(() => view.result.current.refresh());
    expect(view.result.current).toMatchObject({
      settings: { revision: "r1" },
      error: "Can't reach the Bridge",
      loading: false,
    });
  });
});

describe("useAISettings outcome texts", () => {
  it.each<[Action, string, string]>([
    ["configureProvider", "Provider updated.", "The Bridge refused this settings change."],
    ["setAutonomy", "Maximum autonomy updated.", "The Bridge refused this settings change."],
    [
      "setCapabilityOverride",
      "Capability override updated.",
      "The Bridge refused this settings change.",
    ],
    ["removeCredential", "Credential removed.", "The Bridge refused this settings change."],
    ["testConnection", "Connection is ready.", "The Bridge refused this settings change."],
    ["testCapability", "Capability evidence updated.", "The Bridge refused this settings change."],
    [
      "revealTarget",
      "Private target revealed for editing.",
      "The Bridge refused to reveal this target.",
    ],
    ["setOperations", "Operations policy updated.", "The Bridge refused this settings change."],
    [
      "configureHostedInference",
      "Hosted inference settings updated.",
      "The Bridge refused this settings change.",
    ],
  ])("%s answers %j, else the Bridge's message or %j", async (action, success, fallback) => {
    const client = fakeClient(ok(effectiveSettings("r1")));
    const view = await mounted(client);
    client[action]
      .mockResolvedValueOnce(ok())
      .mockResolvedValueOnce(refused())
      .mockResolvedValueOnce(refused("BAD_REQUEST", "Model unknown."))
      .mockRejectedValueOnce(new Error("broken client"));
    const outcomes = [];
    for (let n = 0; n < 4; n += 1) outcomes.push(await act(() => RUN[action](view.result.current)));
    expect(outcomes).toEqual([
      { success: true, message: success },
      { success: false, message: fallback },
      { success: false, message: "Model unknown." },
      { success: false, message: fallback },
    ]);
  });

  it("reveals the endpoint as the outcome's value", async () => {
    const client = fakeClient(ok(effectiveSettings("r1")));
    const view = await mounted(client);
    client.revealTarget.mockResolvedValueOnce(ok({ endpoint: "http://10.0.0.5:8080" }));
    expect(await act(() => view.result.current.revealTarget("local"))).toEqual({
      success: true,
      message: "Private target revealed for editing.",
      value: "http://10.0.0.5:8080",
    });
  });

  it.each<[string, Answer, { success: boolean; message: string }]>([
    ["one run", ok({ stoppedRuns: 1 }), { success: true, message: "1 background run stopped." }],
    ["none", ok({ stoppedRuns: 0 }), { success: true, message: "0 background runs stopped." }],
    ["three", ok({ stoppedRuns: 3 }), { success: true, message: "3 background runs stopped." }],
    ["no count", ok({}), { success: false, message: "Background runs could not be stopped." }],
    ["no data", ok(), { success: false, message: "Background runs could not be stopped." }],
    [
      "a text count",
      ok({ stoppedRuns: "2" }),
      { success: false, message: "Background runs could not be stopped." },
    ],
    ["a refusal", refused(), { success: false, message: "Background runs could not be stopped." }],
    [
      "a refusal with a message",
      refused("BUSY", "Runs are finishing."),
      { success: false, message: "Runs are finishing." },
    ],
  ])("stopAllRuns with %s", async (_name, answer, outcome) => {
    const client = fakeClient(ok(effectiveSettings("r1")));
    const view = await mounted(client);
    client.stopAllRuns.mockResolvedValueOnce(answer);
    expect(await act(() => view.result.current.stopAllRuns())).toEqual(outcome);
  });

  it.each<[string, Answer, unknown]>([
    [
      "data",
      ok({ logs: [] }),
      {
        result: { success: true, message: "Redacted support bundle prepared." },
        bundle: { logs: [] },
      },
    ],
    [
      "no data",
      ok(),
      { result: { success: false, message: "The support bundle could not be prepared." } },
    ],
    [
      "a refusal",
      refused("DENIED", "Not allowed."),
      { result: { success: false, message: "Not allowed." } },
    ],
  ])("exportSupportBundle with %s", async (_name, answer, outcome) => {
    const client = fakeClient(ok(effectiveSettings("r1")));
    const view = await mounted(client);
    client.exportSupportBundle.mockResolvedValueOnce(answer);
    expect(await act(() => view.result.current.exportSupportBundle())).toEqual(outcome);
  });
});
