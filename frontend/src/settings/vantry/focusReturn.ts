// A control disabled while its action runs loses the focus to the page; this gives it back.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import {
  canTakeFocus,
  focusControl,
  focusFellToPage,
  showsFocusRing,
  tabStop,
} from "../../kit/focusPlace.ts";

export interface FocusReturn {
  /** Notes the focused control as an action starts; answers it for `end`. */
  begin: () => HTMLElement | null;
  /**
   * Once the action's outcome is rendered, puts the focus back on `control` (for a radio, on its
   * group's checked radio) if the focus fell to the page meanwhile and the control is still shown
   * and enabled; with its focus ring when it showed one as the action started.
   */
  end: (control: HTMLElement | null) => void;
}

const ringed = new WeakSet<HTMLElement>();
const openers = new WeakMap<Element, HTMLElement>();

/**
 * While `dialog` is shown, an action started from inside it counts as started on `opener`, the
 * control that asked: the focus goes back there.
 */
export function actOnBehalfOf(dialog: Element, opener: HTMLElement): () => void {
  openers.set(dialog, opener);
  return () => openers.delete(dialog);
}

export function useFocusReturn(): FocusReturn {
  const ended = useRef<HTMLElement[]>([]);
  const [endings, setEndings] = useState(0);

  // After the render that shows the outcome (and enables the control again).
  useLayoutEffect(() => {
    const controls = ended.current;
    ended.current = [];
    const control = controls.find((each) => canTakeFocus(tabStop(each)));
    if (control !== undefined && focusFellToPage()) {
      focusControl(tabStop(control), ringed.has(control));
    }
  }, [endings]);

  const begin = useCallback(() => {
    const active = document.activeElement;
    if (!(active instanceof HTMLElement) || active === document.body) return null;
    const dialog = active.closest("[role=dialog], [role=alertdialog]");
    const control = (dialog === null ? undefined : openers.get(dialog)) ?? active;
    if (showsFocusRing(active)) ringed.add(control);
    else ringed.delete(control);
    return control;
  }, []);

  const end = useCallback((control: HTMLElement | null) => {
    if (control === null) return;
    ended.current.push(control);
    setEndings((count) => count + 1);
  }, []);

  return useMemo(() => ({ begin, end }), [begin, end]);
}
