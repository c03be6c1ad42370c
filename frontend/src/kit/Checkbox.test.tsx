import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";

import { Checkbox } from "./Checkbox";

describe("Checkbox", () => {
  it.each([
    { label: "Include  demo data", id: undefined, expected: "cb-include-demo-data" },
    { label: "Keep\tPII\n masked", id: undefined, expected: "cb-keep-pii-masked" },
    { label: "Include demo data", id: "demo", expected: "demo" },
  ])("gives the box id $expected for label $label", ({ label, id, expected }) => {
    render(<Checkbox label={label} id={id} />);
    const box = screen.getByRole("checkbox");
    expect(box).toHaveAttribute("id", expected);
    expect(screen.getByText(label.trim(), { normalizer: (text) => text })).toHaveAttribute(
      "for",
      expected,
    );
  });

  it("reports a click on its label", async () => {
    const onCheckedChange = vi.fn();
    render(
      <Checkbox label="Include demo data" checked={false} onCheckedChange={onCheckedChange} />,
    );
    await userEvent.click(screen.getByText("Include demo data"));
    expect(onCheckedChange).toHaveBeenCalledWith(true);
  });

  it.each([
    { checked: true, mark: "lucide-check", state: "true" },
    { checked: "indeterminate" as const, mark: "lucide-minus", state: "mixed" },
  ])("marks the $checked state", ({ checked, mark, state }) => {
    render(<Checkbox aria-label="All rows" checked={checked} />);
    const box = screen.getByRole("checkbox", { name: "All rows" });
    expect(box).toHaveAttribute("aria-checked", state);
    expect(box.querySelector(`.${mark}`)).not.toBeNull();
  });
});
