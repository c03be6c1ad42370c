import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";

import { resetStore } from "./generate/testSupport.ts";
import { RecentPopulations } from "./home/RecentPopulations.tsx";
import { LearnedProfiles } from "./learn/LearnedProfiles.tsx";
import { PatternAnalysisCard } from "./learn/PatternAnalysisCard.tsx";
import { SampleSchemaPanel } from "./schema/SampleSchemaPanel.tsx";

const librarySchema = (tableCount: number, relationshipCount: number) => ({
  name: "demo",
  displayName: "Demo",
  description: "",
  category: "Demo",
  tableCount,
  relationshipCount,
  version: "1",
  tags: [],
});

const profile = (tableCount: number, rowCount: number) => ({
  name: "claims",
  tableCount,
  rowCount,
  createdAt: "",
});

const historyEntry = (count: number) => ({
  id: "h1",
  count,
  format: "sql" as const,
  location: "",
  timestamp: "2026-01-02T03:04:05Z",
  jobId: "job-1",
});

afterEach(() => {
  vi.restoreAllMocks();
  resetStore({ generationHistory: [] });
});

describe("counts in the population views", () => {
  it.each([
    [1, 1, "1 table", "1 FK"],
    [2, 0, "2 tables", "0 FKs"],
  ])("a library card with %d tables and %d keys", (tables, keys, tableText, keyText) => {
    render(
      <SampleSchemaPanel
        library={[librarySchema(tables, keys)]}
        loading={false}
        loadingName={null}
        onPick={() => {}}
      />,
    );
    const card = screen.getByTestId("library-card-demo");
    expect(card).toHaveTextContent(`Demo${tableText}·${keyText}`);
  });

  it.each([
    ["en-US", 1, 1, "1 table, 1 row", "1 table · 1 row sampled", "1 patient"],
    [
      "de-DE",
      3,
      100000,
      "3 tables, 100.000 rows",
      "3 tables · 100.000 rows sampled",
      "100.000 patients",
    ],
    ["C", 1, 250000, "1 table, 250,000 rows", "1 table · 250,000 rows sampled", "250,000 patients"],
  ])(
    "in %s, profiles and history read in the page's locale",
    (language, tables, rows, ...texts) => {
      vi.spyOn(navigator, "language", "get").mockReturnValue(language);
      const [analysed, sampled, patients] = texts;
      resetStore({ profiles: [profile(tables, rows)], generationHistory: [historyEntry(rows)] });
      render(
        <MemoryRouter>
          <PatternAnalysisCard running={false} progress={0} error={null} onAnalyze={() => {}} />
          <LearnedProfiles />
          <RecentPopulations onReExport={() => {}} />
        </MemoryRouter>,
      );
      expect(screen.getByText(analysed)).toBeInTheDocument();
      expect(screen.getByText(sampled)).toBeInTheDocument();
      expect(screen.getByText(patients)).toBeInTheDocument();
    },
  );
});
