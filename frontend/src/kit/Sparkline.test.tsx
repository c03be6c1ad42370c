import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { Sparkline } from "./Sparkline";

const linePath = (container: HTMLElement) =>
  container.querySelector("path[fill='none']")?.getAttribute("d");

describe("Sparkline geometry", () => {
  it.each([
    { data: [1, 3, 2], d: "M0.00,30.50L40.00,1.50L80.00,16.00" },
    // Equal values: a flat line at the bottom of the usable height.
    { data: [5, 5], d: "M0.00,30.50L80.00,30.50" },
    // One value: a single point at x = 0.
    { data: [7], d: "M0.00,30.50" },
    { data: [-2, 0], d: "M0.00,30.50L80.00,1.50" },
  ])("draws $data as $d", ({ data, d }) => {
    const { container } = render(<Sparkline data={data} />);
    expect(linePath(container)).toBe(d);
  });

  it("uses the given size, stroke and view box, stretched", () => {
    const { container } = render(
      <Sparkline data={[0, 10]} width={64} height={20} strokeWidth={1.25} />,
    );
    const svg = screen.getByRole("img", { name: "trend sparkline" });
    expect(svg).toHaveAttribute("viewBox", "0 0 64 20");
    expect(svg).toHaveAttribute("preserveAspectRatio", "none");
    expect(linePath(container)).toBe("M0.00,18.75L64.00,1.25");
  });

  it("closes the area along the bottom and fills it with its own gradient", () => {
    const { container } = render(
      <>
        <Sparkline data={[1, 3, 2]} area />
        <Sparkline data={[1, 3, 2]} area />
      </>,
    );
    const areas = [...container.querySelectorAll("path:not([fill='none'])")];
    expect(areas[0].getAttribute("d")).toBe(
      "M0.00,30.50L40.00,1.50L80.00,16.00L80.00,32.00L0.00,32.00Z",
    );
    const ids = [...container.querySelectorAll("linearGradient")].map((g) => g.id);
    expect(new Set(ids).size).toBe(2);
    expect(areas[0].getAttribute("fill")).toBe(`url(#${ids[0]})`);
  });

  it.each([
    { strokeWidth: 1.5, r: "2.1" },
    { strokeWidth: 1, r: "1.6" },
  ])(
    "puts the end dot on the last point, radius $r for stroke $strokeWidth",
    ({ strokeWidth, r }) => {
      const { container } = render(
        <Sparkline data={[1, 3, 2]} strokeWidth={strokeWidth} showEndDot />,
      );
      const dot = container.querySelector("circle");
      expect(dot).toHaveAttribute("cx", "80");
      expect(Number(dot?.getAttribute("r"))).toBeCloseTo(Number(r));
    },
  );

  it("draws the baseline half a stroke above the bottom", () => {
    const { container } = render(<Sparkline data={[1, 2]} baseline />);
    const line = container.querySelector("line");
    expect(line).toHaveAttribute("y1", "31.25");
    expect(line).toHaveAttribute("x2", "80");
  });

  it("renders no data as an empty hidden box of the given size", () => {
    const { container } = render(<Sparkline data={[]} width={50} height={10} />);
    expect(container.querySelector("svg")).toBeNull();
    const box = container.firstElementChild as HTMLElement;
    expect(box).toHaveAttribute("aria-hidden", "true");
    expect(box.style.width).toBe("50px");
    expect(box.style.height).toBe("10px");
  });
});
