// How long a run on this device will take, from the local model's speed.

/** Tokens per second of the local models this build knows. */
const TOKENS_PER_SECOND: Readonly<Record<string, number>> = {
  "qwen3:4b": 20,
  "gemma4:e4b": 15,
  "gemma4:12b": 12,
  "smollm2:1.7b": 30,
};

const UNKNOWN_MODEL_SECONDS = 36;

export interface PlanEstimate {
  run: string;
  offerBackground: boolean;
}

export function secondsPerStep(model: string | undefined): number {
  const speed = model === undefined ? undefined : TOKENS_PER_SECOND[model.trim().toLowerCase()];
  if (speed === undefined) return UNKNOWN_MODEL_SECONDS;
  return Math.min(120, Math.max(15, 30 + 300 / speed));
}

/** "~45s" under a minute (in steps of 5 s), else "~2 min". */
export function durationLabel(seconds: number): string {
  const whole = Math.max(0, Math.round(seconds));
  if (whole < 60) {
    const rounded = Math.max(5, 5 * Math.round(whole / 5));
    if (rounded < 60) return `~${rounded}s`;
  }
  return `~${Math.max(1, Math.round(whole / 60))} min`;
}

function stepCount(steps: number): number {
  return Number.isFinite(steps) ? Math.max(1, Math.floor(steps)) : 1;
}

/** The estimate of a plan of `steps` steps, and whether to offer running it in the background. */
export function planEstimateFor(model: string | undefined, steps: number): PlanEstimate {
  const seconds = secondsPerStep(model) * stepCount(steps);
  return { run: `${durationLabel(seconds)} on-device`, offerBackground: seconds >= 60 };
}

/** What is shown while a plan is being asked for: one step's time. */
export function planningEstimate(model: string | undefined): string {
  return `${durationLabel(secondsPerStep(model))} on-device`;
}
