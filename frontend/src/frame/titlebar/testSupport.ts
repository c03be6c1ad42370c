// Helpers for this folder's tests.
import { act, screen } from "@testing-library/react";

/** The tooltips need a resize observer, which the test DOM lacks. */
export function stubResizeObserver(): void {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

/** Focuses the trigger and answers the text of the tooltip it opens. */
export async function tooltipOf(trigger: HTMLElement): Promise<string> {
  act(() => trigger.focus());
  const tip = await screen.findByRole("tooltip");
  const text = tip.textContent ?? "";
  act(() => trigger.blur());
  return text;
}
