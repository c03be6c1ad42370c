import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { getProgress, type BridgeResult } from "../api.ts";
import { FOLLOW_POLL_MS } from "../generate/useFollowActiveJob.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { LiveGenerationView } from "./LiveGenerationView.tsx";

vi.mock("../api.ts", () => ({ getProgress: vi.fn() }));

const running = (generatedCount: number, changes: Partial<JobProgress> = {}): JobProgress => ({
  status: "running",
  progressPercent: 0,
  generatedCount,
  totalCount: 10_000,
  validationErrorCount: 0,
  ...changes,
});

/** The store's progress as it stands at `seconds` on the clock. */
function progressAt(seconds: number, progress: JobProgress | null) {
  vi.setSystemTime(seconds * 1000);
  act(() => useCorvaneStore.setState({ jobProgress: progress }));
}

const tile = (id: string) => document.querySelector(`[data-kpi-tile="${id}"]`);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(0);
  useCorvaneStore.setState({ activeJobId: null, jobProgress: null });
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(getProgress).mockReset();
});

describe("LiveGenerationView", () => {
  it.each<[string, JobProgress | null]>([
    ["no progress", null],
    ["complete", running(10_000, { status: "complete" })],
    ["failed", running(10, { status: "failed" })],
    ["cancelled", running(10, { status: "cancelled" })],
  ])("shows nothing with %s", (_case, progress) => {
    useCorvaneStore.setState({ jobProgress: progress });
    render(<LiveGenerationView />);
    expect(screen.queryByText("Records generated")).not.toBeInTheDocument();
  });

  it("shows the four tiles of a running job, with a rolling rate and remaining time", () => {
    progressAt(0, running(1000));
    render(<LiveGenerationView />);
    expect(tile("rate")).toHaveTextContent("—");
    expect(tile("eta")).toHaveTextContent("—");

    progressAt(4, running(3000));
    expect(tile("records")).toHaveTextContent("Records generated3,000of 10,000");
    expect(tile("errors")).toHaveTextContent("Validation errors0clean");
    expect(tile("rate")).toHaveTextContent("Throughput500 / srolling 10s");
    expect(tile("eta")).toHaveTextContent("Est. remaining14srunning");

    // A new answer with the same count adds no sample: the figures stay.
    progressAt(8, running(3000, { validationErrorCount: 2 }));
    expect(tile("errors")).toHaveTextContent("2flagged");
    expect(tile("rate")).toHaveTextContent("500 / s");
    expect(tile("eta")).toHaveTextContent("14s");
  });

  it("reads a missing total as live and restarts its samples when the progress goes", () => {
    progressAt(0, running(1000, { totalCount: 0 }));
    render(<LiveGenerationView />);
    progressAt(2, running(2000, { totalCount: 0 }));
    expect(tile("records")).toHaveTextContent("2,000live");
    expect(tile("rate")).toHaveTextContent("500 / s");
    expect(tile("eta")).toHaveTextContent("—");

    progressAt(3, null);
    expect(tile("records")).toBeNull();
    progressAt(4, running(5000));
    expect(tile("rate")).toHaveTextContent("—");
  });
});

describe("LiveGenerationView of the active job", () => {
  const answers = (...list: BridgeResult<JobProgress>[]) => {
    const mock = vi.mocked(getProgress);
    for (const answer of list) mock.mockResolvedValueOnce(answer);
    mock.mockResolvedValue(list[list.length - 1]);
  };
  const poll = () => act(async () => vi.advanceTimersByTimeAsync(FOLLOW_POLL_MS));
  const ok = (progress: JobProgress) => ({ success: true, data: progress });

  beforeEach(() => {
    vi.useFakeTimers();
    useCorvaneStore.setState({ activeJobId: "job-1", jobProgress: running(68_021) });
  });

  it("keeps a running job current while shown, and hides it once it completes", async () => {
    answers(ok(running(90_000)), ok(running(100_000, { status: "complete" })));
    const { unmount } = render(<LiveGenerationView />);
    await act(async () => {});
    expect(getProgress).toHaveBeenCalledWith("job-1");
    expect(tile("records")).toHaveTextContent("90,000");

    await poll();
    expect(tile("records")).toBeNull();
    expect(useCorvaneStore.getState().jobProgress?.status).toBe("complete");
    const asked = vi.mocked(getProgress).mock.calls.length;
    await poll();
    unmount();
    expect(getProgress).toHaveBeenCalledTimes(asked);
  });

  it("asks once per interval for every view that shows the job, and not once they are gone", async () => {
    answers(ok(running(70_000)));
    const first = render(<LiveGenerationView />);
    const second = render(<LiveGenerationView />);
    await poll();
    expect(getProgress).toHaveBeenCalledTimes(2);
    first.unmount();
    second.unmount();
    await poll();
    expect(getProgress).toHaveBeenCalledTimes(2);
  });

  it.each<[string, () => void | Promise<void>]>([
    [
      "the active job is cleared (as the home does for a job the Bridge forgot)",
      () => act(() => useCorvaneStore.getState().setActiveJobId(null)),
    ],
    [
      "the Bridge answers that it does not know the job",
      async () => {
        answers({ success: false, error: { code: "NOT_FOUND", message: "No generation job" } });
        await poll();
      },
    ],
  ])("shows nothing once %s", async (_case, forget) => {
    answers({ success: false, error: { code: "NETWORK_ERROR", message: "x" } });
    render(<LiveGenerationView />);
    await act(async () => {});
    expect(tile("records")).toHaveTextContent("68,021");
    await forget();
    expect(tile("records")).toBeNull();
    expect(useCorvaneStore.getState()).toMatchObject({ activeJobId: null, jobProgress: null });
  });
});
