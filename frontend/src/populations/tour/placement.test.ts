import { describe, expect, it } from "vitest";
import { placeCoachMark } from "./placement.ts";
import type { Area } from "../../kit/windowArea.ts";

// A 1024×700 window with a 24 px bar along its bottom, less a 12 px margin.
const AREA: Area = { left: 12, top: 12, right: 1012, bottom: 700 - 24 - 12 };
const HEIGHT = 130;

function box(left: number, top: number, width: number, height: number): Area {
  return { left, top, right: left + width, bottom: top + height };
}

describe("placeCoachMark", () => {
  it.each<[string, Area, { left: number; top: number }]>([
    [
      "room below: under the anchor, at its left edge",
      box(80, 100, 300, 40),
      { left: 80, top: 148 },
    ],
    [
      "exactly room below",
      box(80, 100, 300, 664 - 8 - HEIGHT - 100),
      { left: 80, top: 664 - HEIGHT },
    ],
    // A tall bubble in 80 px of room would cover the bar: it goes above.
    [
      "80 px below, too few for the bubble",
      box(80, 400, 300, 664 - 80 - 400),
      { left: 80, top: 400 - 8 - HEIGHT },
    ],
    [
      "50 px above the window's bottom",
      box(80, 500, 300, 150),
      { left: 80, top: 500 - 8 - HEIGHT },
    ],
    // The anchor reaches the right edge: the bubble keeps the margin there.
    ["at the right window edge", box(900, 100, 112, 30), { left: 1012 - 280, top: 138 }],
    ["at the left window edge", box(0, 100, 60, 30), { left: 12, top: 138 }],
    // Tall, with room neither below nor above: beside it, on the right first.
    ["tall, room on the right", box(60, 100, 400, 540), { left: 468, top: 100 }],
    ["tall, room only on the left", box(500, 100, 500, 540), { left: 212, top: 100 }],
    // Its top stays inside the area when the anchor's top lies above it.
    ["tall, scrolled above the window", box(60, -50, 400, 700), { left: 468, top: 12 }],
    // No room anywhere: over the anchor, as low as the area allows.
    ["filling the window", box(0, 0, 1024, 700), { left: 12, top: 664 - HEIGHT }],
  ])("%s", (_name, anchor, expected) => {
    const placed = placeCoachMark(anchor, HEIGHT, AREA);
    expect(placed).toEqual(expected);
    expect(placed.left).toBeGreaterThanOrEqual(AREA.left);
    expect(placed.left + 280).toBeLessThanOrEqual(AREA.right);
    expect(placed.top).toBeGreaterThanOrEqual(AREA.top);
    expect(placed.top + HEIGHT).toBeLessThanOrEqual(AREA.bottom);
  });

  it("keeps the 80 px of room the bubble needs below before it is measured", () => {
    expect(placeCoachMark(box(80, 664 - 79 - 30, 300, 30), 0, AREA).top).toBe(664 - 79 - 30 - 8);
    expect(placeCoachMark(box(80, 664 - 80 - 30, 300, 30), 0, AREA).top).toBe(664 - 80 + 8);
  });
});
