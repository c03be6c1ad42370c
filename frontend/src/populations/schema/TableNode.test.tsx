import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import type { SchemaColumn, SchemaTable } from "../../shared/population/types.ts";
import { TableCard } from "./TableNode.tsx";

const column = (name: string, marks: Partial<SchemaColumn> = {}): SchemaColumn => ({
  name,
  dataType: "int",
  isPrimaryKey: false,
  isForeignKey: false,
  nullable: true,
  ...marks,
});

const table = (changes: Partial<SchemaTable>): SchemaTable => ({
  name: "patients",
  classification: "Patient",
  confidence: 0.876,
  columns: [column("id", { isPrimaryKey: true }), column("clinic_id", { isForeignKey: true })],
  ...changes,
});

describe("TableCard", () => {
  it("shows the first 8 of 12 columns, the rest as a count, and the rounded confidence", () => {
    const columns = Array.from({ length: 12 }, (_, i) => column(`c${i}`));
    render(<TableCard table={table({ columns })} />);
    expect(screen.getByText("c7")).toBeInTheDocument();
    expect(screen.queryByText("c8")).toBeNull();
    expect(screen.getByText("+4 more")).toBeInTheDocument();
    expect(screen.getByText("12 cols")).toBeInTheDocument();
    expect(screen.getByText("88% confidence")).toBeInTheDocument();
  });

  it("marks keys with their tooltips and shows no count line for a short table", () => {
    render(<TableCard table={table({})} />);
    expect(screen.getByText("PK")).toHaveAttribute("title", "Primary Key");
    expect(screen.getByText("FK")).toHaveAttribute("title", "Foreign Key");
    expect(screen.queryByText(/more$/)).toBeNull();
  });

  it.each([
    ["Lab", "#10b7c4"],
    ["Radiology", "#9ca3af"],
    ["toString", "#9ca3af"],
  ])("draws the top border of a %s table in %s", (classification, color) => {
    const { container } = render(<TableCard table={table({ classification })} />);
    const card = container.firstElementChild as HTMLElement;
    expect(card.style.borderTopColor).toBe(hexToRgb(color));
  });
});

function hexToRgb(hex: string): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  return `rgb(${r}, ${g}, ${b})`;
}
