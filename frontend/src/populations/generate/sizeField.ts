import { formatCount } from "../../kit/numbers.ts";

/** The most patients the Bridge generates in one job. */
export const POPULATION_SIZE_MAX = 100000;

/** The population size an entry gives: the whole number it starts with, never below 1. */
export function populationSizeOf(entry: string): number {
  const whole = Number.parseInt(entry, 10);
  return Number.isNaN(whole) ? 1 : Math.max(1, whole);
}

/** What the size field says of a count the Bridge would refuse; null for one it takes. */
export function sizeBoundHint(count: number): string | null {
  return count > POPULATION_SIZE_MAX
    ? `The Bridge generates at most ${formatCount(POPULATION_SIZE_MAX)} patients at a time.`
    : null;
}
