import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { useCopilotUiStore } from "../assistant/copilot/copilotUiStore.ts";
import { TableDetails } from "../populations/schema/TableDetails.tsx";
import type { SchemaTable } from "../shared/population/types.ts";
import { useSelectionStore } from "../shared/selection/selectionStore.ts";
import { FeatureSlots } from "./FeatureSlots.tsx";

const initialUi = useCopilotUiStore.getState();
const initialSelection = useSelectionStore.getState();

const PATIENTS: SchemaTable = {
  name: "patients",
  classification: "patient",
  confidence: 0.9,
  columns: [
    { name: "id", dataType: "int", isPrimaryKey: true, isForeignKey: false, nullable: false },
  ],
};

beforeEach(() => {
  useCopilotUiStore.setState(initialUi, true);
  useSelectionStore.setState(initialSelection, true);
});

describe("the views of one feature with the slots another fills", () => {
  it("shows the assistant's actions beside a table, which pin it and open the copilot", () => {
    render(
      <FeatureSlots>
        <TableDetails table={PATIENTS} onClose={() => {}} />
      </FeatureSlots>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Ask AI about Table patients (patient)" }));
    expect(useCopilotUiStore.getState().open).toBe(true);
    expect(useSelectionStore.getState().pins.map((pin) => pin.id)).toEqual(["table:patients"]);
  });

  it("leaves the place empty where no assistant is composed in", () => {
    render(<TableDetails table={PATIENTS} onClose={() => {}} />);
    expect(screen.getByRole("heading", { name: "patients" })).toBeInTheDocument();
    expect(screen.queryByRole("group", { name: "Ask AI" })).toBeNull();
  });
});
