import { act, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useSelectionStore } from "../shared/selection/selectionStore.ts";
import type { BridgeStatusWord } from "../bridge/useBridgeStatus.ts";
import {
  getProgress,
  listConfigs,
  startGeneration,
  type BridgeResult,
} from "../populations/api.ts";
import { OFFLINE_NOTE } from "../populations/generate/Configurator.tsx";
import { recordFailedJob } from "../populations/generate/failedJob.ts";
import {
  advance,
  deferred,
  failedStarts,
  job,
  ok,
  refused,
  resetStore,
  settle,
  unreachable,
} from "../populations/generate/testSupport.ts";
import { useCorvaneStore } from "../shared/population/store.ts";
import type { JobProgress } from "../shared/population/types.ts";
import { GENERATE_PANE, GeneratePage } from "./GeneratePage.tsx";

vi.mock("../populations/api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../populations/api.ts")>()),
  startGeneration: vi.fn(),
  getProgress: vi.fn(),
  listConfigs: vi.fn(),
}));

const bridge = vi.hoisted(() => ({ status: "online" as BridgeStatusWord }));
vi.mock("../bridge/useBridgeStatus.ts", () => ({
  useBridgeStatus: () => ({ bridgeStatus: bridge.status, retry: () => {}, baseUrl: "", port: 0 }),
}));

const IDLE_SUBTITLE =
  "Configure size, geography, and clinical scenarios for the synthetic population.";
const RUNNING_SUBTITLE = "Run in flight — progress streams below.";
const generateButton = () => screen.getByRole("button", { name: "Generate Population" });
const configuratorShown = () => screen.queryByRole("heading", { name: "Age Range" }) !== null;

async function renderPage() {
  render(
    <MemoryRouter>
      <GeneratePage />
    </MemoryRouter>,
  );
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  bridge.status = "online";
  resetStore();
  vi.mocked(listConfigs).mockResolvedValue(ok([]));
});

afterEach(() => {
  vi.useRealTimers();
  for (const call of [startGeneration, getProgress, listConfigs]) vi.mocked(call).mockReset();
});

describe("GeneratePage", () => {
  it("publishes count, format and the active job for the assistant until left", async () => {
    const pane = () => useSelectionStore.getState().paneSelections[GENERATE_PANE];
    vi.mocked(getProgress).mockResolvedValue(refused());
    const view = render(
      <MemoryRouter>
        <GeneratePage />
      </MemoryRouter>,
    );
    await settle();
    expect(pane()).toEqual({ kind: GENERATE_PANE, count: 100, format: "sql" });

    act(() => {
      useCorvaneStore.getState().updateGenerationConfig({ count: 250, format: "csv" });
      useCorvaneStore.getState().setActiveJobId("job-9");
    });
    expect(pane()).toEqual({
      kind: GENERATE_PANE,
      count: 250,
      format: "csv",
      activeJobId: "job-9",
    });

    view.unmount();
    expect(pane()).toBeUndefined();
    expect(useSelectionStore.getState().currentPaneKey).toBeNull();
  });

  it("titles the page and shows the configurator and saved configs without a job", async () => {
    await renderPage();
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Population Generator");
    expect(screen.getByText(IDLE_SUBTITLE)).toBeVisible();
    expect(configuratorShown()).toBe(true);
    expect(screen.getByText(/No saved configs yet/)).toBeVisible();
    expect(getProgress).not.toHaveBeenCalled();
  });

  it.each<BridgeStatusWord>(["offline", "connecting"])(
    "disables generate and save while the Bridge is %s",
    async (status) => {
      bridge.status = status;
      await renderPage();
      fireEvent.change(screen.getByPlaceholderText("e.g. chronic-care-500"), {
        target: { value: "named" },
      });
      expect(generateButton()).toBeDisabled();
      expect(screen.getByRole("button", { name: "Save config" })).toBeDisabled();
      expect(screen.getByText(OFFLINE_NOTE)).toBeVisible();
    },
  );

  it("enables them online without the note", async () => {
    await renderPage();
    expect(generateButton()).toBeEnabled();
    expect(screen.queryByText(OFFLINE_NOTE)).toBeNull();
  });
});

describe("GeneratePage start", () => {
  it("starts the shared configuration unchanged and follows the job", async () => {
    const config = { count: 750, format: "hl7" as const, geographicFocus: "Maine", seed: 4 };
    resetStore({ generationConfig: config });
    vi.mocked(startGeneration).mockResolvedValue(ok({ jobId: "job-9" }));
    vi.mocked(getProgress).mockResolvedValue(ok(job("running", { totalCount: 750 })));
    await renderPage();

    fireEvent.click(generateButton());
    await settle();
    expect(startGeneration).toHaveBeenCalledWith(config);
    expect(useCorvaneStore.getState()).toMatchObject({
      activeJobId: "job-9",
      activeJobRequest: { count: 750, format: "hl7", geographicFocus: "Maine" },
    });
    expect(screen.getByText(RUNNING_SUBTITLE)).toBeVisible();
    expect(screen.getByText("0 / 750 records")).toBeVisible();
    expect(getProgress).toHaveBeenCalledWith("job-9");
    expect(configuratorShown()).toBe(false);
  });

  it.each(failedStarts("Failed to start generation", "Cannot reach Bridge API"))(
    "a failed start after %s shows its line at the top",
    async (_name, answer, text) => {
      vi.mocked(startGeneration).mockResolvedValue(answer);
      await renderPage();
      fireEvent.click(generateButton());
      await settle();
      expect(screen.getByRole("alert")).toHaveTextContent(new RegExp(`^${text}$`));
      expect(configuratorShown()).toBe(true);
      expect(useCorvaneStore.getState().activeJobId).toBeNull();

      vi.mocked(startGeneration).mockReturnValue(new Promise(() => {}));
      fireEvent.click(generateButton());
      expect(screen.queryByRole("alert")).toBeNull();
    },
  );
});

describe("GeneratePage recovery", () => {
  it.each<[string, BridgeResult<JobProgress>]>([
    ["complete", ok(job("complete"))],
    ["failed", ok(job("failed"))],
    ["cancelled", ok(job("cancelled"))],
    ["unknown", { success: false, error: { code: "NOT_FOUND", message: "No generation job" } }],
  ])(
    "clears a stored job the Bridge reports %s and shows the configurator",
    async (_status, answer) => {
      resetStore({ activeJobId: "old", activeJobRequest: { count: 5, format: "sql" } });
      vi.mocked(getProgress).mockResolvedValue(answer);
      await renderPage();
      expect(getProgress).toHaveBeenCalledWith("old");
      expect(useCorvaneStore.getState()).toMatchObject({
        activeJobId: null,
        activeJobRequest: null,
      });
      expect(configuratorShown()).toBe(true);
      expect(screen.queryByRole("button", { name: "Resume job" })).toBeNull();
    },
  );

  it.each<[string, JobProgress, string]>([
    [
      "its message",
      job("failed", { error: "Generation was interrupted: the Bridge stopped." }),
      "Generation was interrupted: the Bridge stopped.",
    ],
    ["no message", job("failed"), "Generation failed"],
  ])("shows how a stored job failed (%s) until another job starts", async (_n, failed, text) => {
    resetStore({ activeJobId: "old" });
    vi.mocked(getProgress).mockResolvedValue(ok(failed));
    await renderPage();
    expect(screen.getByRole("alert")).toHaveTextContent(text);
    expect(useCorvaneStore.getState().activeJobId).toBeNull();
    expect(configuratorShown()).toBe(true);

    vi.mocked(startGeneration).mockResolvedValue(ok({ jobId: "new" }));
    vi.mocked(getProgress).mockResolvedValue(ok(job("running")));
    fireEvent.click(generateButton());
    await settle();
    expect(screen.queryByText(text)).toBeNull();
  });

  it.each<[string, BridgeResult<JobProgress>]>([
    ["a refusal", refused("Unknown job")],
    ["an unreachable Bridge", unreachable],
  ])("keeps the stored job and shows no card after %s", async (_name, answer) => {
    resetStore({ activeJobId: "old" });
    vi.mocked(getProgress).mockResolvedValue(answer);
    await renderPage();
    expect(useCorvaneStore.getState().activeJobId).toBe("old");
    expect(screen.queryByRole("button", { name: "Resume job" })).toBeNull();
    expect(configuratorShown()).toBe(true);
  });

  it("asks an unreachable Bridge again and then says how the stored job ended", async () => {
    resetStore({ activeJobId: "old" });
    vi.mocked(getProgress).mockResolvedValue(unreachable);
    await renderPage();
    expect(screen.queryByRole("alert")).toBeNull();
    vi.mocked(getProgress).mockResolvedValue(ok(job("failed", { error: "Interrupted" })));
    await advance(2000);
    expect(screen.getByRole("alert")).toHaveTextContent("Interrupted");
    expect(useCorvaneStore.getState().activeJobId).toBeNull();
  });

  it("says how a stored job ended that another view found failed", async () => {
    resetStore({ activeJobId: "old" });
    recordFailedJob("old", "Interrupted");
    await renderPage();
    expect(getProgress).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent("Interrupted");
  });

  it.each<[string, BridgeResult<JobProgress>, string | null]>([
    ["finished", ok(job("complete")), null],
    ["unknown", { success: false, error: { code: "NOT_FOUND", message: "x" } }, null],
    ["running", ok(job("running")), "old"],
    // Kept so that its message shows when the page is opened again.
    ["failed", ok(job("failed", { error: "Interrupted" })), "old"],
  ])(
    "clears or keeps a %s job whose lookup answers after the page was left",
    async (_n, answer, kept) => {
      resetStore({ activeJobId: "old" });
      const late = deferred<BridgeResult<JobProgress>>();
      vi.mocked(getProgress).mockReturnValue(late.promise);
      const { unmount } = render(
        <MemoryRouter>
          <GeneratePage />
        </MemoryRouter>,
      );
      unmount();
      late.resolve(answer);
      await settle();
      expect(useCorvaneStore.getState().activeJobId).toBe(kept);
    },
  );

  it.each([
    [{ generatedCount: 300, totalCount: 1000 }, " (300 of 1,000 generated)"],
    [{ generatedCount: undefined as never, totalCount: 80 }, " (0 of 80 generated)"],
    [{ generatedCount: 12, totalCount: 0 }, ""],
  ])("tells of a job left running: %j", async (counts, progress) => {
    resetStore({ activeJobId: "old" });
    vi.mocked(getProgress).mockResolvedValue(ok(job("running", counts)));
    await renderPage();
    const text = `A population job from a previous session was still running${progress} when`;
    expect(screen.getByText(`${text} the app closed.`)).toBeVisible();
    expect(configuratorShown()).toBe(false);
  });

  it("Resume job follows the stored job", async () => {
    resetStore({ activeJobId: "old" });
    vi.mocked(getProgress).mockResolvedValue(ok(job("running", { progressPercent: 33 })));
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Resume job" }));
    await settle();
    expect(screen.getByText(RUNNING_SUBTITLE)).toBeVisible();
    expect(screen.getByText("Generation In Progress")).toBeVisible();
    expect(screen.getByText("33%")).toBeVisible();
    await advance(2000);
    expect(getProgress).toHaveBeenCalledTimes(3);
  });

  it("Start fresh clears the stored job and shows the configurator", async () => {
    resetStore({ activeJobId: "old" });
    vi.mocked(getProgress).mockResolvedValue(ok(job("pending")));
    await renderPage();
    fireEvent.click(screen.getByRole("button", { name: "Start fresh" }));
    await settle();
    expect(useCorvaneStore.getState().activeJobId).toBeNull();
    expect(configuratorShown()).toBe(true);
    expect(getProgress).toHaveBeenCalledOnce();
  });
});
