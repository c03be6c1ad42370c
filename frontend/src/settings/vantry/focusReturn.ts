// A control disabled while its action runs loses the focus to the page; this gives it back.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";

export interface FocusReturn {
  /** Notes the focused control as an action starts; answers it for `end`. */
  begin: () => HTMLElement | null;
  /**
   * Once the action's outcome is rendered, puts the focus back on `control` (for a radio, on its
   * group's checked radio) if the focus fell to the page meanwhile and the control is still shown
   * and enabled.
   */
  end: (control: HTMLElement | null) => void;
}

function focusFellToPage(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body;
}

function canTakeFocus(control: HTMLElement): boolean {
  return control.isConnected && !control.matches(":disabled, [data-disabled]");
}

// A radio hands the focus to its group's checked radio: the group's tab stop, and focusing an
// unchecked one while an arrow key is still down would check it and start another change.
function focusTarget(control: HTMLElement): HTMLElement {
  if (!control.matches("[role=radio], input[type=radio]")) return control;
  const checked = control
    .closest("[role=radiogroup], fieldset")
    ?.querySelector<HTMLElement>("[role=radio][aria-checked=true], input[type=radio]:checked");
  return checked ?? control;
}

export function useFocusReturn(): FocusReturn {
  const ended = useRef<HTMLElement[]>([]);
  const [endings, setEndings] = useState(0);

  // After the render that shows the outcome (and enables the control again).
  useLayoutEffect(() => {
    const controls = ended.current;
    ended.current = [];
    const control = controls.map(focusTarget).find(canTakeFocus);
    if (control !== undefined && focusFellToPage()) control.focus({ preventScroll: true });
  }, [endings]);

  const begin = useCallback(() => {
    const active = document.activeElement;
    return active instanceof HTMLElement && active !== document.body ? active : null;
  }, []);

  const end = useCallback((control: HTMLElement | null) => {
    if (control === null) return;
    ended.current.push(control);
    setEndings((count) => count + 1);
  }, []);

  return useMemo(() => ({ begin, end }), [begin, end]);
}
