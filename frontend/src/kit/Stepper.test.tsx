import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Stepper } from "./Stepper";

const steps = ["Schema", "Learn", "Generate", "Seed"].map((label) => ({ id: label, label }));

describe("Stepper", () => {
  it("marks done, current and later steps", () => {
    const { container } = render(<Stepper steps={steps} currentStep={2} />);
    const buttons = screen.getAllByRole("button");
    expect(buttons.map((b) => b.getAttribute("data-state"))).toEqual([
      "done",
      "done",
      "current",
      "upcoming",
    ]);
    expect(buttons.map((b) => b.getAttribute("aria-current"))).toEqual([null, null, "step", null]);
    const disabled = buttons.map((b) => (b as HTMLButtonElement).disabled);
    expect(disabled).toEqual([false, false, false, true]);
    // Done steps show a check, the others their number.
    expect(buttons[0].querySelector("svg")).not.toBeNull();
    expect(buttons[2]).toHaveTextContent("3Generate");
    expect(buttons[3]).toHaveTextContent("4Seed");
    // A connector is accent when the step on its left is done.
    const connectors = [...container.querySelectorAll("span[aria-hidden].w-16")];
    expect(connectors.map((c) => c.hasAttribute("data-done"))).toEqual([true, true, false]);
  });

  it("rings the current step a few times, and not at all with reduced motion", () => {
    render(<Stepper steps={steps} currentStep={1} />);
    const ping = screen.getByRole("button", { name: /Learn/ }).querySelector("span > span");
    expect(ping).toHaveClass("motion-safe:animate-ping-few", "motion-reduce:hidden");
    expect(ping?.className).not.toMatch(/(^| )animate-ping( |$)/);
  });

  it("calls onStepClick only for done steps", async () => {
    const user = userEvent.setup();
    const onStepClick = vi.fn();
    render(<Stepper steps={steps} currentStep={1} onStepClick={onStepClick} />);
    await user.click(screen.getByRole("button", { name: /Schema/ }));
    await user.click(screen.getByRole("button", { name: /Learn/ }));
    await user.click(screen.getByRole("button", { name: /Seed/ }));
    expect(onStepClick.mock.calls).toEqual([[0]]);
  });
});
