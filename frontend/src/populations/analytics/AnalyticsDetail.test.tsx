import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { getAnalytics, type BridgeResult } from "../api.ts";
import type { PopulationAnalytics } from "../../shared/population/types.ts";
import { CorvaneAnalyticsClient } from "./AnalyticsDetail.tsx";
import { CHART_PALETTE } from "./distribution.ts";

vi.mock("../api.ts", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../api.ts")>()),
  getAnalytics: vi.fn(),
}));

// jsdom has no layout: a fixed size.
vi.mock("recharts", async (importOriginal) => {
  const actual = await importOriginal<typeof import("recharts")>();
  return {
    ...actual,
    ResponsiveContainer: ({ children }: { children: ReactNode }) => (
      <actual.ResponsiveContainer width={600} height={200}>
        {children}
      </actual.ResponsiveContainer>
    ),
  };
});

// Not in alphabetical order: the legend keeps the order the groups arrive in.
const RACES = ["H", "A", "I", "C", "B", "G", "D", "F", "E"];

const ANALYTICS: PopulationAnalytics = {
  totalPatients: 12500,
  totalDiagnoses: 3,
  totalLabResults: 1000000,
  ageGroupDistribution: [
    ["65+", 10],
    ["0-17", 20],
    ["35-64", 30],
    ["18-34", 40],
  ],
  sexDistribution: [],
  raceDistribution: RACES.map((race, index) => [race, index + 1]),
  topDiagnoses: [
    ["Hypertension", 50],
    ["Diabetes", 25],
  ],
};

afterEach(() => {
  vi.mocked(getAnalytics).mockReset();
});

const charts = () => screen.getAllByTestId("analytics-chart");
const chart = (title: string) => charts().find((card) => within(card).queryByText(title))!;
/** The tick labels of one axis of a chart, in drawing order. */
const tickTexts = (title: string, axis: "x" | "y") =>
  [
    ...chart(title).querySelectorAll(
      `.recharts-${axis}Axis-tick-labels .recharts-cartesian-axis-tick-value`,
    ),
  ].map((tick) => tick.textContent);

describe("CorvaneAnalyticsClient", () => {
  it("shows the loading state until the Bridge answers", async () => {
    let answer: (result: BridgeResult<PopulationAnalytics>) => void = () => {};
    vi.mocked(getAnalytics).mockReturnValue(new Promise((done) => (answer = done)));
    render(<CorvaneAnalyticsClient jobId="job 7" />);

    expect(getAnalytics).toHaveBeenCalledWith("job 7");
    expect(screen.getByRole("heading", { name: "Loading Analytics..." })).toBeInTheDocument();
    expect(screen.getAllByRole("status")).toHaveLength(3);

    answer({ success: true, data: ANALYTICS });
    expect(await screen.findByRole("heading", { name: "Population Analytics" })).toBeVisible();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it.each<[string, BridgeResult<PopulationAnalytics> | Error, string]>([
    [
      "the Bridge's message",
      { success: false, error: { code: "NOT_FOUND", message: "Job not found" } },
      "Job not found",
    ],
    ["the fallback", { success: false }, "Failed to load analytics"],
    ["the fallback for an answer without data", { success: true }, "Failed to load analytics"],
    [
      "not available for an answer that is no JSON",
      { success: false, error: { code: "MALFORMED_RESPONSE", message: "HTTP 502" } },
      "Analytics not available for this job.",
    ],
    [
      "not available for a call that fails",
      new Error("boom"),
      "Analytics not available for this job.",
    ],
  ])("shows %s in the danger colour", async (_case, answer, text) => {
    if (answer instanceof Error) vi.mocked(getAnalytics).mockRejectedValue(answer);
    else vi.mocked(getAnalytics).mockResolvedValue(answer);
    render(<CorvaneAnalyticsClient jobId="j" />);

    const shown = await screen.findByText(text);
    expect(shown).toHaveClass("text-status-error");
    expect(screen.queryByText("Loading Analytics...")).toBeNull();
    expect(screen.queryByTestId("analytics-chart")).toBeNull();
  });

  it("draws the totals and the four distributions as sent", async () => {
    vi.mocked(getAnalytics).mockResolvedValue({ success: true, data: ANALYTICS });
    render(<CorvaneAnalyticsClient jobId="j" />);
    await screen.findByText("Population Analytics");

    expect(screen.getAllByTestId("analytics-total").map((card) => card.textContent)).toEqual([
      `${(12500).toLocaleString()}Patients`,
      "3Diagnoses",
      `${(1000000).toLocaleString()}Lab Results`,
    ]);
    expect(charts().map((card) => within(card).getByRole("heading").textContent)).toEqual([
      "Age Group Distribution",
      "Sex Distribution",
      "Race/Ethnicity Distribution",
      "Top Diagnoses",
    ]);

    expect(tickTexts("Age Group Distribution", "x")).toEqual(["65+", "0-17", "35-64", "18-34"]);
    expect(tickTexts("Top Diagnoses", "y")).toEqual(["Hypertension", "Diabetes"]);
    const barFills = (title: string) =>
      [...chart(title).querySelectorAll(".recharts-bar-rectangle path")].map((bar) =>
        bar.getAttribute("fill"),
      );
    expect(barFills("Age Group Distribution")).toEqual(Array(4).fill(CHART_PALETTE[0]));
    expect(barFills("Top Diagnoses")).toEqual(Array(2).fill(CHART_PALETTE[1]));
    // Columns have horizontal grid lines only, the bars vertical ones only.
    const grid = (title: string, lines: string) =>
      chart(title).querySelector(`.recharts-cartesian-grid-${lines}`);
    expect(grid("Age Group Distribution", "horizontal")).not.toBeNull();
    expect(grid("Age Group Distribution", "vertical")).toBeNull();
    expect(grid("Top Diagnoses", "vertical")).not.toBeNull();
    expect(grid("Top Diagnoses", "horizontal")).toBeNull();
  });

  it("colours the ninth slice like the first and draws an empty pie for no labels", async () => {
    vi.mocked(getAnalytics).mockResolvedValue({ success: true, data: ANALYTICS });
    render(<CorvaneAnalyticsClient jobId="j" />);
    await screen.findByText("Population Analytics");

    const race = chart("Race/Ethnicity Distribution");
    await waitFor(() => expect(race.querySelectorAll(".recharts-pie-sector")).toHaveLength(9));
    const fills = [...race.querySelectorAll(".recharts-pie-sector path")].map((path) =>
      path.getAttribute("fill"),
    );
    expect(fills).toEqual([...CHART_PALETTE, CHART_PALETTE[0]]);
    expect(
      [...race.querySelectorAll(".recharts-legend-item-text")].map((item) => item.textContent),
    ).toEqual(RACES);

    const sex = chart("Sex Distribution");
    expect(sex.querySelector("svg")).not.toBeNull();
    expect(sex.querySelectorAll(".recharts-pie-sector")).toHaveLength(0);
  });

  it("cuts a diagnosis too long for its band with … and names it whole in the tooltip", async () => {
    // Text 6 pixels a character wide, and the chart's own box at its drawn size.
    const rect = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect");
    rect.mockImplementation(function (this: HTMLElement) {
      const width = this.classList.contains("recharts-wrapper")
        ? 600
        : 6 * (this.textContent ?? "").length;
      return new DOMRect(0, 0, width, this.classList.contains("recharts-wrapper") ? 200 : 11);
    });
    const whole = "Gestational hypertension";
    vi.mocked(getAnalytics).mockResolvedValue({
      success: true,
      data: {
        ...ANALYTICS,
        topDiagnoses: [
          [whole, 40],
          ["Flu", 30],
          ["Obesity", 20],
        ],
      },
    });
    try {
      render(<CorvaneAnalyticsClient jobId="j" />);
      await screen.findByText("Population Analytics");

      // Every bar keeps its label; the long one is cut to the band's 52 pixels of text.
      const [cut, ...kept] = tickTexts("Top Diagnoses", "y");
      expect(kept).toEqual(["Flu", "Obesity"]);
      expect(cut).toMatch(/…$/);
      expect(whole.startsWith(cut!.slice(0, -1))).toBe(true);
      expect(6 * cut!.length).toBeLessThanOrEqual(52);

      const wrapper = chart("Top Diagnoses").querySelector(".recharts-wrapper")!;
      fireEvent.mouseMove(wrapper, { clientX: 300, clientY: 30 });
      await waitFor(() =>
        expect(chart("Top Diagnoses").querySelector(".recharts-tooltip-label")).toHaveTextContent(
          whole,
        ),
      );
    } finally {
      rect.mockRestore();
    }
  });
});
