import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../host/fakeShell.ts";
import { captureBridgeDiagnostics, collectBridgeDiagnostics } from "./diagnostics.ts";
import { watchBridgeStartFailure } from "./startFailure.ts";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const KEY_ORDER = [
  "timestamp",
  "app",
  "appVersion",
  "connectivity",
  "code",
  "startFailure",
  "expectedBase",
  "inShell",
  "userAgent",
  "recentFailures",
  "suggestedFix",
];

describe("collectBridgeDiagnostics", () => {
  it("writes every key in order when all are given", () => {
    const record = collectBridgeDiagnostics({
      now: new Date(Date.UTC(2025, 0, 2, 3, 4, 5, 6)),
      app: "corvane",
      appVersion: "1.2.3",
      connectivity: "offline",
      code: "BRIDGE_UNHEALTHY",
      expectedBase: "http://127.0.0.1:49152",
      port: 5102,
      recentFailures: ["timeout"],
      startFailure: "Failed to spawn Bridge: Permission denied (os error 13)",
    });
    expect(Object.keys(JSON.parse(JSON.stringify(record)))).toEqual(KEY_ORDER);
    expect(record).toMatchObject({
      timestamp: "2025-01-02T03:04:05.006Z",
      expectedBase: "http://127.0.0.1:49152",
      suggestedFix: "The Bridge is responding but not healthy — check its logs, then Retry.",
    });
  });

  it("defaults code and base, and leaves undefined keys out of the JSON", () => {
    const record = collectBridgeDiagnostics({});
    const json = JSON.parse(JSON.stringify(record)) as Record<string, unknown>;
    expect(json).toMatchObject({ code: "UNKNOWN", expectedBase: "unknown", inShell: false });
    expect(Object.keys(json)).toEqual(
      KEY_ORDER.filter(
        (k) => !["app", "appVersion", "connectivity", "startFailure", "recentFailures"].includes(k),
      ),
    );
    expect(json.timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(collectBridgeDiagnostics({ port: 5102 }).expectedBase).toBe("http://localhost:5102");
  });

  it.each([
    [
      "MALFORMED_RESPONSE",
      true,
      "The Bridge returned an unexpected response — check its version, then Retry.",
    ],
    ["NETWORK_ERROR", true, "Restart the app, or open Bridge settings, then Retry."],
    [undefined, true, "Restart the app, or open Bridge settings, then Retry."],
    [
      "BRIDGE_UNHEALTHY",
      false,
      "The Bridge is responding but not healthy — check its logs, then Retry.",
    ],
    [
      undefined,
      false,
      "Start the Bridge with `ALDREM_BRIDGE_PORT=5102 build/resources/bridge/Aldrem.Bridge`, " +
        "then Retry.",
    ],
  ])("suggests a fix for %s (in shell: %s)", (code, inShell, fix) => {
    if (inShell) installFakeShell();
    expect(collectBridgeDiagnostics({ code })).toMatchObject({ inShell, suggestedFix: fix });
  });
});

describe("a Bridge the host could not start", () => {
  const MISSING = "ALDREM_BRIDGE_BIN is set to '/nonexistent' but the file does not exist";

  it("names the host's reason and a fix for it, and the reason of a later failure", async () => {
    const fake = installFakeShell({
      commands: { get_bridge_status: () => ({ type: "Failed", message: MISSING }) },
    });
    const stop = watchBridgeStartFailure(() => {});
    await vi.waitFor(() => expect(collectBridgeDiagnostics().startFailure).toBe(MISSING));
    expect(collectBridgeDiagnostics({ port: 5102 })).toMatchObject({
      code: "BRIDGE_START_FAILED",
      suggestedFix: "The Bridge did not start — fix what startFailure names, then Retry.",
    });
    fake.emit("bridge-error", "Health check timed out after 30 seconds");
    expect(collectBridgeDiagnostics().startFailure).toBe("Health check timed out after 30 seconds");
    fake.emit("bridge-ready");
    expect(collectBridgeDiagnostics()).toMatchObject({ code: "UNKNOWN", startFailure: undefined });
    stop();
  });
});

describe("captureBridgeDiagnostics", () => {
  it("copies the indented JSON and appends the same text to the host's log", async () => {
    const writeText = vi.fn(async () => undefined);
    vi.stubGlobal("navigator", { userAgent: "test", clipboard: { writeText } });
    const fake = installFakeShell({ commands: { append_diagnostics_log: () => null } });
    const record = collectBridgeDiagnostics({ code: "X" });
    await expect(captureBridgeDiagnostics(record)).resolves.toBe(true);
    const text = JSON.stringify(record, null, 2);
    expect(writeText).toHaveBeenCalledWith(text);
    expect(fake.invoke).toHaveBeenCalledWith("append_diagnostics_log", { text });
  });

  it.each([
    ["refuses", { writeText: () => Promise.reject(new Error("no")) }],
    ["is missing", undefined],
  ])("answers that nothing was copied when the clipboard %s and there is no host", async (_, c) => {
    vi.stubGlobal("navigator", { clipboard: c });
    await expect(captureBridgeDiagnostics(collectBridgeDiagnostics())).resolves.toBe(false);
  });
});
