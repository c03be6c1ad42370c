import { describe, expect, it } from "vitest";
import { vantryShellPreflights } from "./preflights.ts";
import { createAISettingsClient, type AISettingsClient } from "./aiSettingsClient.ts";
import { effectiveSettings, fakeBridge, OPERATIONS } from "./testSupport.ts";

const BASE = "http://127.0.0.1:5290";
const HOSTED = { model: "m", workspaceId: "w", workspaceAdminAuthorized: true };
const CHECK = vantryShellPreflights("corvane").run;

describe("createAISettingsClient", () => {
  it.each<[string, (client: AISettingsClient) => Promise<unknown>, string, string, unknown]>([
    ["getEffective", (c) => c.getEffective(), "GET", "/api/ai/settings/effective", undefined],
    [
      "evaluateTopology",
      (c) => c.evaluateTopology(CHECK),
      "POST",
      "/api/ai/topology/verdict",
      CHECK,
    ],
    [
      "configureProvider",
      (c) => c.configureProvider({ provider: "local", model: "m", expectedRevision: "r1" }),
      "PUT",
      "/api/ai/config",
      { provider: "local", model: "m", expectedRevision: "r1" },
    ],
    [
      "removeCredential",
      (c) => c.removeCredential("team/a b", ""),
      "DELETE",
      "/api/ai/config/providers/team%2Fa%20b/credential?expectedRevision=",
      undefined,
    ],
    [
      "testConnection",
      (c) => c.testConnection("a/b"),
      "POST",
      "/api/ai/config/providers/a%2Fb/test-connection",
      undefined,
    ],
    [
      "testCapability",
      (c) => c.testCapability("local", "r1"),
      "POST",
      "/api/ai/config/probe",
      { provider: "local", expectedRevision: "r1" },
    ],
    [
      "revealTarget",
      (c) => c.revealTarget("on prem"),
      "POST",
      "/api/ai/config/providers/on%20prem/target/reveal",
      { acknowledgePrivateTarget: true },
    ],
    [
      "setAutonomy",
      (c) => c.setAutonomy("read-only", "r 1&x"),
      "PUT",
      "/api/ai/config/autonomy",
      { maxAutonomy: "read-only", expectedRevision: "r 1&x" },
    ],
    [
      "setCapabilityOverride",
      (c) => c.setCapabilityOverride(true, ""),
      "PUT",
      "/api/ai/config/agent-override",
      { enabled: true, expectedRevision: "" },
    ],
    [
      "setOperations",
      (c) => c.setOperations(OPERATIONS, "r1"),
      "PUT",
      "/api/ai/config/operations",
      { ...OPERATIONS, expectedRevision: "r1" },
    ],
    [
      "configureHostedInference",
      (c) => c.configureHostedInference(HOSTED, "r1"),
      "PUT",
      "/api/ai/settings/hosted-inference",
      { ...HOSTED, expectedRevision: "r1" },
    ],
    ["stopAllRuns", (c) => c.stopAllRuns(), "POST", "/api/ai/agent-runs/stop-all", undefined],
    [
      "exportSupportBundle",
      (c) => c.exportSupportBundle(),
      "POST",
      "/api/ai/settings/support-bundle",
      undefined,
    ],
  ])(
    "%s sends %s %s with its body, Content-Type only with one",
    async (_n, run, method, path, body) => {
      const bridge = fakeBridge();
      await run(bridge.client);
      expect(bridge.sent).toEqual([
        {
          method,
          url: BASE + path,
          headers: body === undefined ? {} : { "Content-Type": "application/json" },
          body,
        },
      ]);
    },
  );

  it("cuts only one trailing / from the base", async () => {
    const urls: string[] = [];
    const client = createAISettingsClient({
      resolveBridgeBase: async () => "http://127.0.0.1:5290//",
      fetchImpl: (async (input: RequestInfo | URL) => {
        urls.push(String(input));
        return new Response('{"success":true}');
      }) as typeof fetch,
    });
    await client.stopAllRuns();
    expect(urls).toEqual(["http://127.0.0.1:5290//api/ai/agent-runs/stop-all"]);
  });

  it("checks the payloads it names and passes further keys through", async () => {
    const { policy: _dropped, ...withoutPolicy } = effectiveSettings("r1");
    const extended = { ...effectiveSettings("r2"), extra: { kept: true } };
    const bridge = fakeBridge(
      { body: { success: true, data: extended } },
      { body: { success: true, data: withoutPolicy } },
      { body: { success: false, data: withoutPolicy } },
      { body: { success: true, data: { schemaVersion: "1.0" } } },
      { body: { success: true, data: { anything: 1 } } },
    );
    expect(await bridge.client.getEffective()).toEqual({ success: true, data: extended });
    expect(await bridge.client.setOperations(OPERATIONS, "r2")).toEqual({
      success: false,
      error: {
        code: "MALFORMED_RESPONSE",
        message:
          "The Bridge returned an unexpected response (payload does not match the expected shape)",
      },
    });
    expect((await bridge.client.configureHostedInference(HOSTED, "r2")).success).toBe(false);
    expect((await bridge.client.evaluateTopology(CHECK)).error?.code).toBe("MALFORMED_RESPONSE");
    expect(await bridge.client.exportSupportBundle()).toEqual({
      success: true,
      data: { anything: 1 },
    });
  });

  it("answers transport and body failures as failed results, whatever the status", async () => {
    const refused = createAISettingsClient({
      resolveBridgeBase: async () => BASE,
      fetchImpl: (async () => {
        throw new TypeError("Failed to fetch");
      }) as typeof fetch,
    });
    const noBase = createAISettingsClient({
      resolveBridgeBase: async () => {
        throw new Error("no host");
      },
    });
    const network = { code: "NETWORK_ERROR", message: "Can't reach the Bridge" };
    expect((await refused.getEffective()).error).toEqual(network);
    expect((await noBase.getEffective()).error).toEqual(network);

    const conflict = { code: "SETTINGS_REVISION_CONFLICT", message: "Settings changed." };
    const bridge = fakeBridge(
      { body: "<html>Bad gateway</html>", status: 502 },
      { body: { success: false, error: conflict }, status: 409 },
    );
    expect((await bridge.client.getEffective()).error?.message).toBe(
      "The Bridge returned an unexpected response (HTTP 502 body is not JSON)",
    );
    expect(await bridge.client.setAutonomy("advisory", "old")).toEqual({
      success: false,
      error: conflict,
    });
  });
});
