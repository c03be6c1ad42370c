import { render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useCorvaneStore } from "../shared/population/store.ts";
import { recentCandidates } from "../frame/palette/recents.ts";
import { RunOutputPanel } from "../populations/generate/RunOutputPanel.tsx";

const historyEntry = (count: number) => ({
  id: "h-1",
  jobId: "j1",
  count,
  format: "sql" as const,
  location: "",
  timestamp: "2024-03-05T10:00:00",
});

afterEach(() => {
  vi.restoreAllMocks();
  useCorvaneStore.setState({ activeJobId: null, jobProgress: null, generationHistory: [] });
});

describe("counts in the frame", () => {
  it.each([
    ["en-US", 1, 1, "1 of 1 record", "1 record · sql", "1 patient · SQL"],
    ["C", 0, 100000, "0 of 100,000 records", "100,000 records · sql", "100,000 patients · SQL"],
    [
      "de-DE",
      2500,
      100000,
      "2.500 of 100.000 records",
      "100.000 records · sql",
      "100.000 patients · SQL",
    ],
  ])("in %s, the run output and the palette's recents", (language, generated, total, ...texts) => {
    vi.spyOn(navigator, "language", "get").mockReturnValue(language);
    const [bar, run, recent] = texts;
    useCorvaneStore.setState({
      activeJobId: "j1",
      jobProgress: {
        status: "running",
        progressPercent: 3,
        generatedCount: generated,
        totalCount: total,
        validationErrorCount: 0,
      },
      generationHistory: [historyEntry(total)],
    });
    render(<RunOutputPanel />);
    expect(screen.getByRole("progressbar", { name: bar })).toBeInTheDocument();
    expect(
      within(screen.getByTestId("run-output-history")).getByRole("listitem"),
    ).toHaveTextContent(run);
    expect(recentCandidates([historyEntry(total)], [])[0]?.label).toBe(recent);
  });
});
