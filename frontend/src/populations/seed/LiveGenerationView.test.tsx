import { act, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useCorvaneStore } from "../store.ts";
import type { JobProgress } from "../types.ts";
import { LiveGenerationView } from "./LiveGenerationView.tsx";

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
  useCorvaneStore.setState({ jobProgress: null });
});

afterEach(() => {
  vi.useRealTimers();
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
