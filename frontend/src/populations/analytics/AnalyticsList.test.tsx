import { fireEvent, render, screen, within } from "@testing-library/react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { act } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { getProgress, type BridgeResult } from "../api.ts";
import { useCorvaneStore, type GenerationHistoryEntry } from "../../shared/population/store.ts";
import type { JobProgress } from "../../shared/population/types.ts";
import { AnalyticsList } from "./AnalyticsList.tsx";

vi.mock("../api.ts", () => ({ getProgress: vi.fn() }));

const KNOWN: BridgeResult<JobProgress> = {
  success: true,
  data: {
    status: "complete",
    progressPercent: 100,
    generatedCount: 1,
    totalCount: 1,
    validationErrorCount: 0,
  },
};
const UNKNOWN: BridgeResult<JobProgress> = {
  success: false,
  error: { code: "NOT_FOUND", message: "No generation job" },
};
const UNREACHABLE: BridgeResult<JobProgress> = {
  success: false,
  error: { code: "NETWORK_ERROR", message: "Cannot reach Corvane API" },
};

function entry(
  index: number,
  changes: Partial<GenerationHistoryEntry> = {},
): GenerationHistoryEntry {
  return {
    id: `entry-${index}`,
    count: 100 + index,
    format: "csv",
    location: "Ohio",
    timestamp: "2025-06-01T12:00:00.000Z",
    jobId: `job-${index}`,
    ...changes,
  };
}

function renderList(history: GenerationHistoryEntry[]) {
  useCorvaneStore.setState({ generationHistory: history });
  const router = createMemoryRouter(
    [
      { path: "/analytics", element: <AnalyticsList /> },
      { path: "*", element: <p>elsewhere</p> },
    ],
    { initialEntries: ["/analytics"] },
  );
  render(<RouterProvider router={router} />);
  return router;
}

beforeEach(() => {
  useCorvaneStore.setState({ generationHistory: [] });
  vi.mocked(getProgress).mockReset().mockResolvedValue(KNOWN);
});

describe("AnalyticsList", () => {
  it("offers to generate a population when the history is empty", () => {
    const router = renderList([]);
    expect(screen.getByText("No populations to analyze yet")).toBeInTheDocument();
    expect(
      screen.getByText(
        "Generate a population and its age, sex, race, and diagnosis distributions land here.",
      ),
    ).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Generate a population" }));
    expect(router.state.location.pathname).toBe("/generate");
  });

  it("lists all 20 entries, each row a link to its job's analytics", () => {
    const history = Array.from({ length: 20 }, (_, index) => entry(index));
    renderList(history);

    const links = screen.getAllByRole("link");
    expect(links).toHaveLength(20);
    expect(links.map((link) => link.getAttribute("href"))).toEqual(
      history.map((item) => `/analytics/${item.jobId}`),
    );
  });

  it("reads the count, the format in upper case, the location or National, and the date", () => {
    const national = entry(1, { count: 12500, format: "fhir", location: "", jobId: "job a" });
    const router = renderList([national, entry(2, { format: "hl7" })]);

    const [first, second] = screen.getAllByRole("link");
    const date = new Date(national.timestamp).toLocaleDateString();
    expect(within(first).getByText(`${(12500).toLocaleString()} patients`)).toBeInTheDocument();
    expect(first).toHaveTextContent(`FHIRNational·${date}`);
    expect(first).toHaveTextContent(/View$/);
    expect(second).toHaveTextContent(`102 patientsHL7Ohio·${date}View`);

    fireEvent.click(first);
    expect(router.state.location.pathname).toBe("/analytics/job%20a");
  });

  it("marks the entries whose job the Bridge no longer knows", async () => {
    const answers: Record<string, BridgeResult<JobProgress>> = {
      "job-1": UNKNOWN,
      "job-2": KNOWN,
      "job-3": UNREACHABLE,
    };
    vi.mocked(getProgress).mockImplementation((jobId) => Promise.resolve(answers[jobId]));
    renderList([entry(1), entry(2), entry(3)]);
    await act(async () => {});

    const [first, second, third] = screen.getAllByRole("listitem");
    expect(first).toHaveTextContent(/No longer available$/);
    expect(within(first).queryByRole("link")).toBeNull();
    expect(within(second).getByRole("link")).toHaveTextContent(/View$/);
    expect(within(third).getByRole("link")).toHaveTextContent(/View$/);
    expect(getProgress).toHaveBeenCalledTimes(3);
  });
});
