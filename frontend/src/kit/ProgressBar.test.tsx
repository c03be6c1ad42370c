import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { ProgressBar } from "./ProgressBar";

const bar = () => screen.getByRole("progressbar").firstElementChild as HTMLElement;

describe("ProgressBar", () => {
  it.each([
    { value: 140, width: "100%", text: "100%" },
    { value: -5, width: "0%", text: "0%" },
    { value: 33.6, width: "33.6%", text: "34%" },
    { value: Number.NaN, width: "0%", text: "0%" },
  ])("clamps $value to $width", ({ value, width, text }) => {
    render(<ProgressBar value={value} label="Rows" showPercent />);
    expect(bar().style.width).toBe(width);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.getByRole("progressbar", { name: "Rows" })).toHaveAttribute(
      "aria-valuenow",
      String(parseFloat(width)),
    );
  });

  it("pulses without a value, announcing and showing no percentage", () => {
    render(<ProgressBar showPercent />);
    expect(screen.getByRole("progressbar")).not.toHaveAttribute("aria-valuenow");
    expect(bar()).toHaveClass("motion-safe:animate-pulse", "w-full");
    expect(screen.queryByText(/%$/)).toBeNull();
  });
});
