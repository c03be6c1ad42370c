import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { AskAiTarget } from "../shared/askAi/AskAiSlot.tsx";
import { AskAiActions } from "./AskAiActions.tsx";
import { useSelectionStore } from "../shared/selection/selectionStore.ts";
import { useCopilotUiStore } from "./copilot/copilotUiStore.ts";

const initialUi = useCopilotUiStore.getState();
const initialSelection = useSelectionStore.getState();

const target: AskAiTarget = {
  id: "table:patients",
  kind: "table",
  summary: "Table patients (patient)",
  payload: { name: "patients", classification: "patient", confidence: 0.9, columns: [] },
};

function renderInside(onOuterClick: () => void) {
  render(
    <div onClick={onOuterClick}>
      <AskAiActions target={target} variant="menu-item" />
    </div>,
  );
}

beforeEach(() => {
  useCopilotUiStore.setState(initialUi, true);
  useSelectionStore.setState(initialSelection, true);
});

describe("AskAiActions", () => {
  it("names each button by its tooltip, ask first", () => {
    renderInside(() => {});
    const names = screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"));
    expect(names).toEqual(["Ask AI about Table patients (patient)", "Explain this table"]);
  });

  it.each([
    ["Ask AI about Table patients (patient)", null],
    [
      "Explain this table",
      { prompt: "Explain this table: Table patients (patient)", mode: "explain" },
    ],
  ])("%s pins the table and opens the copilot, the click kept inside", (name, seed) => {
    const outer = vi.fn();
    renderInside(outer);
    fireEvent.click(screen.getByRole("button", { name }));
    expect(outer).not.toHaveBeenCalled();
    expect(useCopilotUiStore.getState()).toMatchObject({ open: true, seed });
    expect(useSelectionStore.getState().pins).toMatchObject([
      { id: "table:patients", kind: "table", summary: target.summary, fullPayload: target.payload },
    ]);
  });
});
