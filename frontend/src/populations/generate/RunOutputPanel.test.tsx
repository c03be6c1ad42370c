import { act, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getProgress } from "../api.ts";
import { useCorvaneStore, type GenerationHistoryEntry } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { formatRunTime, RunOutputPanel } from "./RunOutputPanel.tsx";

vi.mock("../api.ts", () => ({ getProgress: vi.fn() }));

function progress(changes: Partial<JobProgress> = {}): JobProgress {
  return {
    status: "running",
    progressPercent: 25,
    generatedCount: 250,
    totalCount: 1000,
    validationErrorCount: 0,
    startedAt: "2024-03-05T09:04:05",
    ...changes,
  };
}

function entry(n: number): GenerationHistoryEntry {
  return {
    id: `run-${n}`,
    count: 1000 * n,
    format: "fhir",
    location: n === 1 ? "Ohio" : "",
    timestamp: `2024-03-05T1${n}:00:0${n}`,
    jobId: `job-${n}`,
  };
}

beforeEach(() => {
  useCorvaneStore.setState({ activeJobId: null, jobProgress: null, generationHistory: [] });
  vi.mocked(getProgress).mockResolvedValue({
    success: false,
    error: { code: "NETWORK_ERROR", message: "Cannot reach Corvane API" },
  });
});

afterEach(() => {
  vi.mocked(getProgress).mockReset();
});

describe("RunOutputPanel", () => {
  it("shows the empty state without a job or history", () => {
    render(<RunOutputPanel />);
    expect(screen.getByRole("heading", { name: "No runs yet" })).toBeInTheDocument();
    expect(screen.getByText(/^Kick off a population seed from any wizard step\./)).toBeVisible();
  });

  it.each([
    { status: "complete", icon: ".lucide-check", pulses: false },
    { status: "failed", icon: ".lucide-x", pulses: false },
    { status: "running", icon: "[data-testid='run-output-dot']", pulses: true },
    { status: "pending", icon: "[data-testid='run-output-dot']", pulses: true },
    { status: "cancelled", icon: "[data-testid='run-output-dot']", pulses: false },
  ])("a $status job shows its mark", ({ status, icon, pulses }) => {
    useCorvaneStore.setState({ activeJobId: "j-7", jobProgress: progress({ status }) });
    render(<RunOutputPanel />);
    const card = screen.getByTestId("run-output-job");
    expect(card.querySelectorAll(icon)).toHaveLength(1);
    // Nothing keeps animating for a job that has ended.
    expect(card.querySelectorAll("[class*='animate-']")).toHaveLength(pulses ? 1 : 0);
    expect(within(card).getByText("Job j-7")).toBeInTheDocument();
    expect(within(card).getByText(status.toUpperCase())).toBeInTheDocument();
  });

  it("keeps a running job current while shown", async () => {
    vi.mocked(getProgress).mockResolvedValue({
      success: true,
      data: progress({ status: "complete", progressPercent: 100, generatedCount: 1000 }),
    });
    useCorvaneStore.setState({ activeJobId: "j-7", jobProgress: progress() });
    render(<RunOutputPanel />);
    await act(async () => {});
    expect(getProgress).toHaveBeenCalledWith("j-7");
    const card = screen.getByTestId("run-output-job");
    expect(within(card).getByText("COMPLETE")).toBeInTheDocument();
    expect(card).toHaveTextContent("1,000 of 1,000 records");
  });

  it("shows the job's start, progress and error", () => {
    useCorvaneStore.setState({
      activeJobId: "j-7",
      jobProgress: progress({ status: "failed", error: "Profile missing" }),
    });
    render(<RunOutputPanel />);
    const bar = screen.getByRole("progressbar", {
      name: `250 of ${(1000).toLocaleString()} records`,
    });
    expect(bar).toHaveAttribute("aria-valuenow", "25");
    expect(screen.getByText(`started ${formatRunTime("2024-03-05T09:04:05")}`)).toBeVisible();
    expect(screen.getByRole("alert")).toHaveTextContent("Profile missing");
    expect(screen.queryByText("Recent runs")).toBeNull();
  });

  it("reads counts the Bridge left out as 0 of an unknown total", () => {
    const { generatedCount: _g, totalCount: _t, ...withoutCounts } = progress();
    useCorvaneStore.setState({ activeJobId: "j-7", jobProgress: withoutCounts as JobProgress });
    render(<RunOutputPanel />);
    expect(screen.getByRole("progressbar", { name: "0 of ? records" })).toBeInTheDocument();
  });

  it("lists the first five runs of the history", () => {
    useCorvaneStore.setState({ generationHistory: [1, 2, 3, 4, 5, 6, 7].map(entry) });
    render(<RunOutputPanel />);
    expect(screen.queryByTestId("run-output-job")).toBeNull();
    const rows = within(screen.getByTestId("run-output-history")).getAllByRole("listitem");
    expect(rows).toHaveLength(5);
    expect(rows[0]).toHaveTextContent(`${(1000).toLocaleString()} records · fhir`);
    expect(rows[0]).toHaveTextContent("Ohio");
    expect(rows[0]).toHaveTextContent(formatRunTime(entry(1).timestamp));
    expect(rows[4]).toHaveTextContent(`${(5000).toLocaleString()} records · fhir`);
  });
});

describe("formatRunTime", () => {
  it.each([
    ["2024-03-05T09:04:05", /09\D04\D05/],
    ["2024-03-05T23:59:01", /(23|11)\D59\D01/],
    ["not a time", /^not a time$/],
  ])("%s reads %s", (value, expected) => {
    expect(formatRunTime(value)).toMatch(expected);
  });
});
