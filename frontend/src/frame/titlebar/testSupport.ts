// Helpers for this folder's tests.
import { act, fireEvent, screen } from "@testing-library/react";

/** The tooltips need a resize observer, which the test DOM lacks. */
export function stubResizeObserver(): void {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  };
}

/** Focuses the trigger as the Tab key would and answers the text of the tooltip it opens. */
export async function tooltipOf(trigger: HTMLElement): Promise<string> {
  fireEvent.keyDown(document.activeElement ?? document.body, { key: "Tab" });
  act(() => trigger.focus());
  const tip = await screen.findByRole("tooltip");
  const text = tip.textContent ?? "";
  act(() => trigger.blur());
  return text;
}
