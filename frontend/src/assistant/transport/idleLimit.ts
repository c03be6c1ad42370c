// How long a stream may go without an event before it counts as stalled. A chat answer streams
// its words as they come, so a long silence means the Bridge stopped answering. An agent run
// sends one event per finished step, and one on-device step takes up to 120 seconds, so a run
// stream gets more time.

import { countOf } from "../../kit/numbers.ts";

export const CHAT_IDLE_LIMIT_MS = 45_000;
export const RUN_IDLE_LIMIT_MS = 180_000;

function duration(ms: number): string {
  const seconds = Math.round(ms / 1000);
  if (seconds % 60 !== 0) return countOf(seconds, "second");
  return countOf(seconds / 60, "minute");
}

/** The failure text of a stream that went silent for `ms`. */
export function idleText(ms: number): string {
  return `Vantry stopped answering: nothing arrived for ${duration(ms)}.`;
}

/** The failure of a stream that went silent past its idle limit. */
export class StreamIdleError extends Error {
  constructor(limitMs: number, options?: ErrorOptions) {
    super(idleText(limitMs), options);
    this.name = "StreamIdleError";
  }
}
