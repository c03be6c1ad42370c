import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { PaidValueHistoryPanel } from "./PaidValueHistoryPanel.tsx";
import {
  memoryStorage,
  sequentialIds,
  settableClock,
} from "../../shared/valueHistory/testFixtures.ts";
import { createPaidValueHistory } from "../../shared/valueHistory/valueHistory.ts";

const saveTextFile = vi.hoisted(() => vi.fn(() => true));
vi.mock("../../host/download.ts", () => ({ saveTextFile }));

/** A history with `exports` cohort exports then `runs` automation runs, a minute apart. */
function historyWith(exports: number, runs: number) {
  const clock = settableClock("2026-04-01T08:00:00.000Z");
  const history = createPaidValueHistory({
    namespace: "corvane",
    storage: memoryStorage(),
    idFactory: sequentialIds(),
    clock: clock.read,
  });
  const next = (event: string, properties: Record<string, string>) => {
    clock.now = new Date(clock.now.getTime() + 60_000);
    history.record(event, properties);
  };
  for (let i = 0; i < exports; i += 1) {
    next("corvane/paid_cohort_exported", { surface: "desktop", format: "sql" });
  }
  for (let i = 0; i < runs; i += 1) {
    next("corvane/paid_automation_run_completed", { surface: "automation", outcome: "passed" });
  }
  return { history, clock };
}

function tileValue(id: string): string | null | undefined {
  const summary = screen.getByRole("group", { name: "Summary" });
  return summary.querySelector(`[data-kpi-tile="${id}"]`)?.textContent;
}

describe("PaidValueHistoryPanel", () => {
  it("shows the empty text with both actions disabled", () => {
    const { history } = historyWith(0, 0);
    render(<PaidValueHistoryPanel repository={history} productName="Corvane" />);
    expect(screen.getByRole("heading", { name: "Your value history" })).toBeInTheDocument();
    expect(
      screen.getByText(
        "Corvane keeps this content-free evidence on this device. It records completed " +
          "outcomes, never messages, patient data, prompts, endpoints, or customer labels.",
      ),
    ).toBeInTheDocument();
    expect(screen.getByText("Completed paid-value outcomes will appear here.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Export JSON" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Clear history" })).toBeDisabled();
    expect(tileValue("completed")).toContain("0");
  });

  it("counts the moments and lists the newest ten with their labels and times", () => {
    const { history } = historyWith(4, 8);
    render(<PaidValueHistoryPanel repository={history} productName="Corvane" />);
    expect(tileValue("completed")).toBe("Completed outcomes12");
    expect(tileValue("first")).toBe("First value moments4");
    expect(tileValue("repeat")).toBe("Repeat value moments8");
    const items = screen.getAllByRole("listitem");
    expect(items).toHaveLength(10);
    const newest = history.getSnapshot()[0];
    expect(items[0]).toHaveTextContent("Automation run completed");
    expect(items[0].querySelector("time")).toHaveAttribute("datetime", newest.occurredAt);
    expect(items[0]).toHaveTextContent(new Date(newest.occurredAt).toLocaleString());
    expect(items[9]).toHaveTextContent("Synthetic cohort exported");
    expect(screen.getAllByText("Synthetic cohort exported")).toHaveLength(2);
  });

  it("follows the history's writes", () => {
    const { history } = historyWith(0, 0);
    render(<PaidValueHistoryPanel repository={history} productName="Corvane" />);
    act(() => {
      history.record("corvane/paid_cohort_exported", { surface: "desktop", format: "fhir" });
    });
    expect(screen.getByText("Synthetic cohort exported")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Export JSON" })).toBeEnabled();
  });

  it("exports the history's JSON under the product's file name", async () => {
    const { history } = historyWith(1, 1);
    const download = vi.fn();
    render(
      <PaidValueHistoryPanel repository={history} productName="Corvane" download={download} />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Export JSON" }));
    expect(download).toHaveBeenCalledExactlyOnceWith(
      "corvane-value-history.json",
      history.exportJson(),
    );
  });

  it("saves the export as a JSON file by default", async () => {
    const { history } = historyWith(1, 0);
    render(<PaidValueHistoryPanel repository={history} productName="Corvane" />);
    await userEvent.click(screen.getByRole("button", { name: "Export JSON" }));
    expect(saveTextFile).toHaveBeenCalledExactlyOnceWith(
      "corvane-value-history.json",
      history.exportJson(),
      "application/json",
    );
  });

  it("clears only once confirmed", async () => {
    const user = userEvent.setup();
    const { history } = historyWith(2, 1);
    const remove = vi.spyOn(history, "delete");
    render(<PaidValueHistoryPanel repository={history} productName="Corvane" />);

    await user.click(screen.getByRole("button", { name: "Clear history" }));
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(remove).not.toHaveBeenCalled();
    expect(screen.getAllByRole("listitem")).toHaveLength(3);

    await user.click(screen.getByRole("button", { name: "Clear history" }));
    expect(screen.queryByRole("button", { name: "Clear history" })).not.toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Confirm clear" }));
    expect(remove).toHaveBeenCalledExactlyOnceWith({ scope: "all" });
    expect(screen.getByText("Completed paid-value outcomes will appear here.")).toBeInTheDocument();
    const summary = screen.getByRole("group", { name: "Summary" });
    expect(within(summary).getAllByText("0")).toHaveLength(3);
    expect(screen.getByRole("button", { name: "Clear history" })).toBeDisabled();
  });
});
