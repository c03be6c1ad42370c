import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../../host/fakeShell.ts";
import { CALL_LIMITS } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { HOST_EXPORT_LIMIT_MS } from "./hostExport.ts";
import { runExport } from "./runExport.ts";

vi.mock("./fetchPopulationFiles.ts", () => ({ fetchPopulationFiles: vi.fn() }));
vi.mock("../../host/download.ts", () => ({ saveFiles: vi.fn() }));
vi.mock("../../shared/valueHistory/corvaneValueHistory.ts", () => ({
  recordCorvaneCohortExport: vi.fn(),
}));

const { fetchPopulationFiles } = await import("./fetchPopulationFiles.ts");
const { saveFiles } = await import("../../host/download.ts");

const request = {
  jobId: "j1",
  format: "fhir" as const,
  count: 10,
  location: "",
  schemaName: null,
};

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.mocked(fetchPopulationFiles).mockReset();
  vi.mocked(saveFiles).mockReset();
  useCorvaneStore.setState({ generationHistory: [] });
});

describe("runExport through the host", () => {
  it("asks the host to save the job's files under the single file's name", async () => {
    const shell = installFakeShell({
      commands: { save_bridge_export: () => ({ outcome: "saved" }) },
    });
    expect(await runExport(request)).toEqual({ ok: true });
    expect(shell.invoke).toHaveBeenCalledWith("save_bridge_export", {
      jobId: "j1",
      format: "fhir",
      fileName: "corvane-population-j1.json",
    });
    expect(useCorvaneStore.getState().generationHistory).toHaveLength(1);
    expect(fetchPopulationFiles).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, string]>([
    [
      "a file the host could not write",
      { outcome: "failed", message: "Could not save a.csv: No space left on device" },
      "Could not save a.csv: No space left on device",
    ],
    [
      "a Bridge that did not answer whole",
      { outcome: "unreachable", refused: false },
      "Cannot reach Corvane API",
    ],
    [
      "the Bridge's error",
      { outcome: "answer", status: 404, body: { success: false, error: { message: "No job" } } },
      "No job",
    ],
    [
      "a failure without a message",
      { outcome: "answer", status: 500, body: { success: false } },
      "Export failed.",
    ],
    [
      "a body that is not JSON",
      { outcome: "answer", status: 502, body: null },
      "Cannot reach Bridge API.",
    ],
    [
      "an answer without files",
      { outcome: "answer", status: 200, body: { success: true, data: { files: {} } } },
      "Export returned no files.",
    ],
  ])("shows the page's text for %s and records nothing", async (_, answer, message) => {
    installFakeShell({ commands: { save_bridge_export: () => answer } });
    expect(await runExport(request)).toEqual({ ok: false, message });
    expect(useCorvaneStore.getState().generationHistory).toEqual([]);
    expect(fetchPopulationFiles).not.toHaveBeenCalled();
  });

  it("fails as an unreachable Bridge once the host has not answered within the bulk limit", async () => {
    vi.useFakeTimers();
    installFakeShell({ commands: { save_bridge_export: () => new Promise(() => {}) } });
    let outcome: unknown = null;
    void runExport(request).then((value) => (outcome = value));
    // The host keeps the bulk calls' limit itself; its answer at that limit still counts.
    await vi.advanceTimersByTimeAsync(CALL_LIMITS.bulk);
    expect(outcome).toBeNull();
    await vi.advanceTimersByTimeAsync(HOST_EXPORT_LIMIT_MS - CALL_LIMITS.bulk);
    expect(outcome).toEqual({ ok: false, message: "Cannot reach Corvane API" });
    expect(fetchPopulationFiles).not.toHaveBeenCalled();
    expect(useCorvaneStore.getState().generationHistory).toEqual([]);
  });

  it.each<[string, Record<string, () => unknown>]>([
    ["without the command", {}],
    [
      "for an answer the host leaves to the page",
      { save_bridge_export: () => ({ outcome: "unsupported" }) },
    ],
  ])("downloads through the page %s", async (_, commands) => {
    installFakeShell({ commands });
    vi.mocked(fetchPopulationFiles).mockResolvedValue({
      success: true,
      data: { files: [{ name: "x.json", blob: new Blob(["{}"]) }] },
    });
    vi.mocked(saveFiles).mockResolvedValue({ ok: true });
    expect(await runExport(request)).toEqual({ ok: true });
    expect(vi.mocked(saveFiles).mock.calls[0][0].map((file) => file.name)).toEqual([
      "corvane-population-j1.json",
    ]);
  });
});
