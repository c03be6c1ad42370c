import { useEffect, type RefObject } from "react";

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

function onTab(root: HTMLElement, event: KeyboardEvent): void {
  const items = focusableIn(root);
  const focused = document.activeElement;
  if (items.length === 0) {
    event.preventDefault();
    root.focus();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  if (!(focused instanceof Node) || !root.contains(focused)) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  } else if (event.shiftKey && (focused === first || focused === root)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && focused === last) {
    event.preventDefault();
    first.focus();
  }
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
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || openTraps[openTraps.length - 1] !== root) return;
      onTab(root, event);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      const index = openTraps.indexOf(root);
      if (index >= 0) openTraps.splice(index, 1);
    };
  }, [ref, active]);
}
