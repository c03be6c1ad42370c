// Attention marks play a few times and stop; with reduced motion they do not show at all.
// Endless animations are only for work that is under way (spinners, loading placeholders).
export const BRIEF_PING = "motion-safe:animate-ping-few motion-reduce:hidden";

/** An animation for work under way; none with reduced motion. */
export const BUSY_SPIN = "motion-safe:animate-spin";
export const BUSY_PULSE = "motion-safe:animate-pulse";
