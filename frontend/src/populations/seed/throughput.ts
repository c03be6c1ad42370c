// Rolling throughput of a running generation, from samples of its generated count.

export interface ProgressSample {
  count: number;
  /** Milliseconds. */
  time: number;
}

export const SAMPLE_WINDOW_MS = 10_000;

const NONE = "—";

/**
 * The samples after a new count: the same list when the count equals the last one recorded, else
 * the list with {count, now} appended and samples older than the window dropped (the newest stays).
 */
export function addSample(
  samples: readonly ProgressSample[],
  count: number,
  now: number,
): readonly ProgressSample[] {
  const last = samples[samples.length - 1];
  if (last !== undefined && last.count === count) return samples;
  const newest = { count, time: now };
  const kept = samples.filter((sample) => now - sample.time <= SAMPLE_WINDOW_MS);
  return [...kept, newest];
}

/** Records per second between the oldest and the newest sample; null without a positive span. */
export function sampleRate(samples: readonly ProgressSample[]): number | null {
  if (samples.length < 2) return null;
  const oldest = samples[0];
  const newest = samples[samples.length - 1];
  const span = (newest.time - oldest.time) / 1000;
  if (span <= 0) return null;
  return (newest.count - oldest.count) / span;
}

export function formatThroughput(samples: readonly ProgressSample[]): string {
  const rate = sampleRate(samples);
  if (rate === null) return NONE;
  if (rate <= 0) return "0 / s";
  return `${Math.round(rate)} / s`;
}

/** Seconds left at the current rate; null when they cannot be told. */
function remainingSeconds(
  samples: readonly ProgressSample[],
  total: number,
  generated: number,
): number | null {
  const rate = sampleRate(samples);
  if (rate === null || rate <= 0 || !(total > generated)) return null;
  return (total - generated) / rate;
}

/** The time left at the current rate, "—" when it cannot be told. */
export function remainingText(
  samples: readonly ProgressSample[],
  total: number,
  generated: number,
): string {
  return formatRemaining(remainingSeconds(samples, total, generated));
}

export function formatRemaining(seconds: number | null): string {
  if (seconds === null) return NONE;
  if (seconds < 60) return `${Math.round(seconds)}s`;
  const whole = Math.round(seconds);
  return `${Math.floor(whole / 60)}m ${whole % 60}s`;
}
