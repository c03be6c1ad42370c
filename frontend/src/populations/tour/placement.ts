import type { Area } from "../../kit/windowArea.ts";

export const COACH_MARK_WIDTH = 280;
/** Between the bubble and its anchor. */
export const ANCHOR_GAP = 8;
/** Between the bubble and the window's edges (or the bar along its bottom). */
export const EDGE_MARGIN = 12;
const MIN_ROOM_BELOW = 80;

export interface Placement {
  left: number;
  top: number;
}

/** `value` moved into [low, high]; `low` wins when the range is empty. */
function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/**
 * Where a bubble of `height` goes beside `anchor`, inside `area`: below the anchor when it fits
 * there (with at least 80 px of room), else above it, else on the side with room (right first),
 * else as near below it as the area allows. Below and above, it starts at the anchor's left edge.
 */
export function placeCoachMark(anchor: Area, height: number, area: Area): Placement {
  const width = COACH_MARK_WIDTH;
  const alongside = clamp(anchor.left, area.left, area.right - width);
  const below = anchor.bottom + ANCHOR_GAP;
  if (area.bottom - anchor.bottom >= Math.max(MIN_ROOM_BELOW, ANCHOR_GAP + height)) {
    return { left: alongside, top: below };
  }
  const above = anchor.top - ANCHOR_GAP - height;
  if (above >= area.top) return { left: alongside, top: above };

  const level = clamp(anchor.top, area.top, area.bottom - height);
  const right = anchor.right + ANCHOR_GAP;
  if (right + width <= area.right) return { left: right, top: level };
  const left = anchor.left - ANCHOR_GAP - width;
  if (left >= area.left) return { left, top: level };
  return { left: alongside, top: clamp(below, area.top, area.bottom - height) };
}
