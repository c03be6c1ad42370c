// Attention marks play a few times and stop; with reduced motion they do not show at all.
// Endless animations are only for work that is under way (spinners, loading placeholders).
export const BRIEF_PING = "motion-safe:animate-ping-few motion-reduce:hidden";
/**
 * One ping where a mark appears and then stays still: every frame of an animation redraws the
 * window, so a mark that keeps playing keeps the page busy after the user is done.
 */
export const PING_ONCE = "motion-safe:animate-ping-once motion-reduce:hidden";

/** An animation for work under way; none with reduced motion. */
export const BUSY_SPIN = "motion-safe:animate-spin";
export const BUSY_PULSE = "motion-safe:animate-pulse";
