// Floating bubbles stay inside the window and clear of the bar along its bottom edge.

const BOTTOM_BAR_ATTRIBUTE = "data-window-bottom-bar";

/** Spread onto the bar that runs along the window's bottom edge (the frame's status bar). */
export const BOTTOM_BAR = { [BOTTOM_BAR_ATTRIBUTE]: "" };

export interface Area {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The window above its bottom bar, inset by `margin` on every side. */
export function clearWindowArea(margin: number): Area {
  const bar = document.querySelector(`[${BOTTOM_BAR_ATTRIBUTE}]`);
  const barTop = bar === null ? window.innerHeight : bar.getBoundingClientRect().top;
  return {
    left: margin,
    top: margin,
    right: window.innerWidth - margin,
    bottom: Math.min(window.innerHeight, barTop) - margin,
  };
}
