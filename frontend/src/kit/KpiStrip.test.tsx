import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { KpiStrip, type KpiDelta, type KpiTile } from "./KpiStrip";

const tiles = (n: number): KpiTile[] =>
  Array.from({ length: n }, (_, i) => ({ id: `t${i}`, label: `Tile ${i}`, value: i }));

describe("KpiStrip", () => {
  it.each([
    { count: 5, columns: undefined, wide: "xl:grid-cols-5" },
    { count: 4, columns: undefined, wide: "lg:grid-cols-4" },
    { count: 6, columns: undefined, wide: "lg:grid-cols-4" },
    { count: 5, columns: 3 as const, wide: "md:grid-cols-3" },
  ])("lays out $count tiles (columns $columns) with $wide", ({ count, columns, wide }) => {
    const { container } = render(<KpiStrip tiles={tiles(count)} columns={columns} />);
    expect(container.firstElementChild).toHaveClass("grid-cols-1", wide);
  });

  it.each<{ delta: KpiDelta; color: string }>([
    { delta: { direction: "up", value: "4%", goodDirection: "up" }, color: "text-status-success" },
    { delta: { direction: "up", value: "4%", goodDirection: "down" }, color: "text-status-error" },
    {
      delta: { direction: "down", value: "4%", goodDirection: "down" },
      color: "text-status-success",
    },
    {
      delta: { direction: "down", value: "4%", goodDirection: "none" },
      color: "text-text-tertiary",
    },
    { delta: { direction: "flat", value: "4%", goodDirection: "up" }, color: "text-text-tertiary" },
  ])("colours a $delta.direction delta with good $delta.goodDirection", ({ delta, color }) => {
    render(<KpiStrip tiles={[{ id: "a", label: "Rows", value: 10, delta }]} />);
    const mark = screen.getByLabelText(`${delta.direction} 4%`);
    expect(mark.className).toContain(color);
    expect(mark).toHaveTextContent({ up: "▲", down: "▼", flat: "●" }[delta.direction]);
  });

  it("shows no delta on accent tiles and a sparkline only for trends of two or more", () => {
    const delta: KpiDelta = { direction: "up", value: "1", goodDirection: "up" };
    render(
      <KpiStrip
        tiles={[
          { id: "a", label: "A", value: 1, tone: "accent", delta, trend: [1] },
          { id: "b", label: "B", value: 2, trend: [1, 2] },
        ]}
      />,
    );
    expect(screen.queryByLabelText("up 1")).toBeNull();
    expect(screen.getAllByRole("img", { name: "trend sparkline" })).toHaveLength(1);
  });

  it("makes a tile with onClick a button for Enter and Space", () => {
    const onClick = vi.fn();
    render(<KpiStrip tiles={[{ id: "a", label: "Jobs", value: 3, onClick }]} />);
    const tile = screen.getByRole("button", { name: /Jobs/ });
    expect(tile).toHaveAttribute("tabindex", "0");
    expect(fireEvent.keyDown(tile, { key: "Enter" })).toBe(false);
    fireEvent.keyDown(tile, { key: " " });
    fireEvent.keyDown(tile, { key: "a" });
    fireEvent.click(tile);
    expect(onClick).toHaveBeenCalledTimes(3);
  });
});
