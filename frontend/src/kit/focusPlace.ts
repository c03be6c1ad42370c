// Where the focus goes when an action takes its control off the page, and how it is shown there.
import { useCallback, useLayoutEffect, useRef } from "react";

const CONTROLS = "button, a[href], input, select, textarea, [tabindex]";

/** Focuses `control`, with its focus ring when `ring` (as a keyboard move shows it). */
export function focusControl(control: HTMLElement, ring: boolean): void {
  // TypeScript's FocusOptions does not know focusVisible yet.
  control.focus({ preventScroll: true, focusVisible: ring } as FocusOptions);
}

/** Whether nothing has the focus: it fell to the page. */
export function focusFellToPage(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body;
}

/** Whether `control` shows the focus ring, as after a keyboard move. */
export function showsFocusRing(control: Element): boolean {
  return control.matches(":focus-visible");
}

export function canTakeFocus(control: HTMLElement): boolean {
  return control.isConnected && !control.matches(":disabled, [data-disabled]");
}

/** A control that Tab reaches. */
function isTabStop(control: HTMLElement): boolean {
  return (
    canTakeFocus(control) &&
    !control.matches("[tabindex='-1']") &&
    control.closest("[hidden], [inert], [aria-hidden=true]") === null
  );
}

// A radio's tab stop is its group's checked radio: focusing an unchecked one while an arrow key is
// still down would check it.
export function tabStop(control: HTMLElement): HTMLElement {
  if (!control.matches("[role=radio], input[type=radio]")) return control;
  const checked = control
    .closest("[role=radiogroup], fieldset")
    ?.querySelector<HTMLElement>("[role=radio][aria-checked=true], input[type=radio]:checked");
  return checked ?? control;
}

/** Where a focused control sat: the page's controls in order, its index, its containers. */
export interface FocusPlace {
  controls: HTMLElement[];
  index: number;
  containers: Element[];
  ring: boolean;
}

export function notePlace(control: HTMLElement): FocusPlace {
  const controls = [...document.querySelectorAll<HTMLElement>(CONTROLS)];
  const containers: Element[] = [];
  for (let up = control.parentElement; up !== null; up = up.parentElement) containers.push(up);
  return { controls, index: controls.indexOf(control), containers, ring: showsFocusRing(control) };
}

/**
 * The remaining control nearest to `place`: in the innermost of its containers still shown that
 * holds one, the first after it, else the last before it.
 */
export function nearestRemaining(place: FocusPlace): HTMLElement | null {
  const { controls, index } = place;
  for (const container of place.containers) {
    if (!container.isConnected) continue;
    const inside = (control: HTMLElement) => container.contains(control) && isTabStop(control);
    const after = controls.slice(index + 1).find(inside);
    const before = controls.slice(0, Math.max(0, index)).reverse().find(inside);
    const found = after ?? before;
    if (found !== undefined) return tabStop(found);
  }
  return null;
}

/**
 * For a control that its own action removes: `note` it as the action starts, and once the page
 * has rendered without it, the focus goes to the nearest control that remains, unless it was
 * put somewhere meanwhile.
 */
export function useFocusAfterRemoval(): (control: HTMLElement) => void {
  const pending = useRef<FocusPlace | null>(null);
  useLayoutEffect(() => {
    const place = pending.current;
    if (place === null) return;
    pending.current = null;
    if (!focusFellToPage()) return;
    const target = nearestRemaining(place);
    if (target !== null) focusControl(target, place.ring);
  });
  return useCallback((control: HTMLElement) => {
    if (control === document.activeElement) pending.current = notePlace(control);
  }, []);
}
