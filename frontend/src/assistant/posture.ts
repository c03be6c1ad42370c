import type { VantryPosture } from "./types.ts";

/** A stored posture as one of the four: the older names map to their successors. */
export function normalizeVantryPosture(stored: unknown): VantryPosture {
  switch (stored) {
    case "ask":
    case "explain":
    case "guide":
    case "run":
      return stored;
    case "triage":
      return "explain";
    case "agent":
      return "run";
    default:
      return "ask";
  }
}
