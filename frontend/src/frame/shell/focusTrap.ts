import { useEffect, type RefObject } from "react";

import { useShortcut } from "../../kit/chords/ChordContext.ts";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "textarea:not([disabled])",
  "input:not([disabled])",
  "select:not([disabled])",
  '[tabindex]:not([tabindex="-1"])',
].join(",");

/** The focusable elements inside `root`, in document order. */
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE));
}

// Open overlays, the newest last: only the newest one keeps the focus.
const openTraps: HTMLElement[] = [];

/** Moves the focus for a Tab press that would leave `root`; answers false when it stays. */
function onTab(root: HTMLElement, event: KeyboardEvent): boolean {
  const items = focusableIn(root);
  const focused = document.activeElement;
  if (items.length === 0) {
    root.focus();
    return true;
  }
  const first = items[0];
  const last = items[items.length - 1];
  let next: HTMLElement | null = null;
  if (!(focused instanceof Node) || !root.contains(focused)) next = event.shiftKey ? last : first;
  else if (event.shiftKey && (focused === first || focused === root)) next = last;
  else if (!event.shiftKey && focused === last) next = first;
  next?.focus();
  return next !== null;
}

/** Tab and Shift+Tab keep the focus inside the newest open overlay. */
function onTrappedTab(event: KeyboardEvent): false | void {
  const root = openTraps.at(-1);
  if (root === undefined || !onTab(root, event)) return false;
}

/**
 * While `active`, moves the focus into the element (its first focusable element, else itself) and
 * keeps Tab and Shift+Tab cycling inside it.
 */
export function useFocusTrap(ref: RefObject<HTMLElement | null>, active: boolean): void {
  useEffect(() => {
    const root = ref.current;
    if (!active || root === null) return undefined;
    openTraps.push(root);
    (focusableIn(root)[0] ?? root).focus();
    return () => {
      const index = openTraps.indexOf(root);
      if (index >= 0) openTraps.splice(index, 1);
    };
  }, [ref, active]);
  // Shift+Tab is the same shortcut: the handler reads the shift key.
  useShortcut(
    { chord: "tab", scope: "surface", anyModifiers: true, handler: onTrappedTab },
    active,
  );
}
