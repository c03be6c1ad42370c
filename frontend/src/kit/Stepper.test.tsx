import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Stepper } from "./Stepper";
import { compileSheet } from "./styles/compileSheet";

const sheet = await compileSheet();

function classesIn(root: Element): string[] {
  return [...new Set([root, ...root.querySelectorAll("*")].flatMap((e) => [...e.classList]))];
}

/** Seconds each animation of these classes plays (delay included); Infinity when endless. */
function playTimes(classNames: string[]): number[] {
  const css = sheet.build(classNames);
  return [...css.matchAll(/[{;\s]animation:\s*([^;}]+)/g)].map(([, shorthand]) => {
    const words = shorthand
      .replace(/\([^)]*\)/g, "")
      .trim()
      .split(/\s+/);
    const [duration = 0, delay = 0] = words
      .filter((word) => /^[\d.]+m?s$/.test(word))
      .map((word) => (word.endsWith("ms") ? parseFloat(word) / 1000 : parseFloat(word)));
    const count = words.includes("infinite")
      ? Infinity
      : Number(words.find((word) => /^[\d.]+$/.test(word)) ?? 1);
    return delay + duration * count;
  });
}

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

  it("pings the current step once when it becomes current, and not at all with reduced motion", () => {
    const { container, rerender } = render(<Stepper steps={steps} currentStep={1} />);
    const ping = screen.getByRole("button", { name: /Learn/ }).querySelector("span > span");
    expect(ping).toHaveClass("motion-reduce:hidden");
    // Nothing plays on after the ping: the step row stays on screen while the user reads it.
    expect(playTimes(classesIn(container))).toEqual([1]);

    rerender(<Stepper steps={steps} currentStep={2} />);
    const next = screen.getByRole("button", { name: /Generate/ }).querySelector("span > span");
    expect(next).toHaveClass(...(ping?.classList ?? []));
    expect(ping?.isConnected).toBe(false);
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
