/** The population size an entry gives: the whole number it starts with, never below 1. */
export function populationSizeOf(entry: string): number {
  const whole = Number.parseInt(entry, 10);
  return Number.isNaN(whole) ? 1 : Math.max(1, whole);
}
