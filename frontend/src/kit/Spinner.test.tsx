import { render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { Spinner } from "./Spinner";

describe("Spinner", () => {
  it.each([
    ["md", "size-4"],
    ["lg", "size-6"],
  ] as const)("draws the %s ring decoratively, spinning only with motion allowed", (size, cls) => {
    const { container } = render(<Spinner size={size} />);
    const ring = container.firstElementChild;
    expect(ring).toHaveAttribute("aria-hidden", "true");
    expect(ring).toHaveClass(cls, "motion-safe:animate-spin", "border-t-transparent");
    expect(ring).not.toHaveClass("animate-spin");
  });

  it("can be announced when the caller gives it a role and a name", () => {
    render(<Spinner role="status" aria-hidden={false} aria-label="Loading" />);
    expect(screen.getByRole("status", { name: "Loading" })).toBeInTheDocument();
  });
});
