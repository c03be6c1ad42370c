import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getProgress, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { ProgressView } from "./ProgressView.tsx";
import { advance, deferred, job, ok, refused, settle, unreachable } from "./testSupport.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  getProgress: vi.fn(),
}));

function Where() {
  return <p data-testid="where">{useLocation().pathname}</p>;
}

function renderView(jobId = "job-7") {
  return render(
    <MemoryRouter initialEntries={["/generate"]}>
      <Routes>
        <Route path="/generate" element={<ProgressView jobId={jobId} />} />
        <Route path="*" element={<Where />} />
      </Routes>
    </MemoryRouter>,
  );
}

const title = () => screen.getByRole("heading");
const bar = () => screen.getByRole("progressbar");
const errorLines = () =>
  screen.queryByRole("alert")?.querySelectorAll("p:not(:first-child)").length ?? 0;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  vi.mocked(getProgress).mockReset();
});

describe("ProgressView", () => {
  it("asks at once and every 2 s, appends each error, ignores unsuccessful answers", async () => {
    const startedAt = "2025-05-01T09:30:00Z";
    vi.mocked(getProgress)
      .mockResolvedValueOnce(
        ok(job("running", { generatedCount: 1200, totalCount: 5000, startedAt })),
      )
      .mockResolvedValueOnce(ok(job("running", { progressPercent: 40.4, error: "Row 17 invalid" })))
      .mockResolvedValueOnce(refused("busy"))
      .mockResolvedValueOnce(unreachable)
      .mockResolvedValueOnce(ok(job("running", { progressPercent: 60, error: "Row 17 invalid" })));
    renderView();
    await settle();

    expect(getProgress).toHaveBeenCalledWith("job-7");
    expect(title()).toHaveTextContent("Generation In Progress");
    const counts = `${(1200).toLocaleString()} / ${(5000).toLocaleString()} records`;
    expect(screen.getByText(counts)).toBeVisible();
    expect(screen.getByText(`Started ${new Date(startedAt).toLocaleTimeString()}`)).toBeVisible();
    expect(screen.queryByText("Errors")).toBeNull();

    await advance(2000);
    expect(screen.getByText("0 / 0 records")).toBeVisible();
    expect(screen.getByText("40%")).toBeVisible();
    expect(errorLines()).toBe(1);

    await advance(4000);
    expect(getProgress).toHaveBeenCalledTimes(4);
    expect(screen.getByText("40%")).toBeVisible();
    expect(errorLines()).toBe(1);

    await advance(2000);
    expect(screen.getByText("60%")).toBeVisible();
    expect(screen.getByText("Errors")).toBeVisible();
    expect(screen.getAllByText("Row 17 invalid")).toHaveLength(2);
  });

  it("asks again only after the last answer came", async () => {
    const late = deferred<BridgeResult<JobProgress>>();
    vi.mocked(getProgress)
      .mockReturnValueOnce(late.promise)
      .mockResolvedValue(ok(job("running")));
    renderView();
    await advance(10000);
    expect(getProgress).toHaveBeenCalledOnce();
    late.resolve(ok(job("running")));
    await advance(2000);
    expect(getProgress).toHaveBeenCalledTimes(2);
  });

  it("drops the active job when the Bridge does not know it", async () => {
    useCorvaneStore.setState({ activeJobId: "job-7" });
    vi.mocked(getProgress).mockResolvedValue({
      success: false,
      error: { code: "NOT_FOUND", message: "No generation job" },
    });
    renderView();
    await settle();
    expect(useCorvaneStore.getState().activeJobId).toBeNull();
  });

  it("shows unknown counts before the first answer", () => {
    vi.mocked(getProgress).mockReturnValue(new Promise(() => {}));
    renderView();
    expect(screen.getByText("0 / ? records")).toBeVisible();
    expect(screen.getByText("0%")).toBeVisible();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeVisible();
  });

  it.each([
    ["complete", "Generation Complete"],
    ["failed", "Generation Failed"],
    ["cancelled", "Generation Cancelled"],
  ])("stops polling on %s", async (status, heading) => {
    vi.mocked(getProgress)
      .mockResolvedValueOnce(ok(job("pending")))
      .mockResolvedValue(ok(job(status, { progressPercent: 70, startedAt: "2025-05-01T09:30Z" })));
    renderView();
    await advance(2000);
    expect(title()).toHaveTextContent(heading);
    await advance(10000);
    expect(getProgress).toHaveBeenCalledTimes(2);
    expect(vi.getTimerCount()).toBe(0);
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
    expect(screen.queryByText(/^Started/)).toBeNull();
    const barFill = bar().firstElementChild;
    expect(barFill?.className.includes("status-error")).toBe(status === "failed");
  });

  it("Cancel stops polling and keeps the last state", async () => {
    vi.mocked(getProgress).mockResolvedValue(ok(job("running", { progressPercent: 25 })));
    renderView();
    await advance(2000);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await advance(10000);
    expect(getProgress).toHaveBeenCalledTimes(2);
    expect(vi.getTimerCount()).toBe(0);
    expect(title()).toHaveTextContent("Generation In Progress");
    expect(screen.getByText("25%")).toBeVisible();
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
  });

  it.each([
    ["Seed this population", "/seed"],
    ["View Analytics", "/analytics/job-7"],
  ])("a complete job offers %s", async (label, path) => {
    const completedAt = "2025-05-01T10:00:00Z";
    vi.mocked(getProgress).mockResolvedValue(ok(job("complete", { completedAt })));
    renderView();
    await settle();
    const done = `Completed at ${new Date(completedAt).toLocaleTimeString()}`;
    expect(screen.getByText(done)).toBeVisible();
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(screen.getByTestId("where")).toHaveTextContent(path);
  });

  it("stops polling when the page is left", async () => {
    vi.mocked(getProgress).mockResolvedValue(ok(job("running")));
    const { unmount } = renderView();
    await settle();
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
