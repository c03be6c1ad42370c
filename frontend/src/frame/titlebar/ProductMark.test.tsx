import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { ProductMark } from "./ProductMark";

describe("ProductMark", () => {
  it("draws the corvane mark: a line through three points with a dot on each", () => {
    render(<ProductMark product="corvane" />);
    const mark = screen.getByTestId("product-mark");
    expect(mark).toHaveAttribute("data-product", "corvane");
    expect(mark).toHaveAttribute("aria-hidden", "true");
    expect(mark).toHaveAttribute("viewBox", "0 0 24 24");
    expect(mark).toHaveAttribute("width", "20");

    const line = mark.querySelector("polyline");
    expect(line).toHaveAttribute("points", "5,8 12,16 19,8");
    expect(line).toHaveAttribute("stroke", "currentColor");
    expect(line).toHaveAttribute("stroke-width", "1.75");
    expect(line).toHaveAttribute("stroke-linecap", "round");
    expect(line).toHaveAttribute("stroke-linejoin", "round");

    const dots = Array.from(mark.querySelectorAll("circle")).map((dot) => [
      dot.getAttribute("cx"),
      dot.getAttribute("cy"),
      dot.getAttribute("r"),
      dot.getAttribute("fill"),
    ]);
    expect(dots).toEqual([
      ["5", "8", "2", "currentColor"],
      ["12", "16", "2", "currentColor"],
      ["19", "8", "2", "currentColor"],
    ]);
  });

  it.each(["tessilo", "gravik", "dunmere", "hollart", "quibrel"])("draws %s", (product) => {
    render(<ProductMark product={product} size={24} />);
    const mark = screen.getByTestId("product-mark");
    expect(mark).toHaveAttribute("width", "24");
    expect(mark.childElementCount).toBeGreaterThan(0);
  });

  it.each(["unknown", "constructor"])("leaves %s empty", (product) => {
    render(<ProductMark product={product} />);
    expect(screen.getByTestId("product-mark").childElementCount).toBe(0);
  });
});
