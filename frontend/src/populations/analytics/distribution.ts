// Chart data and colours of the analytics views. The Bridge does all grouping; order is kept.
import type { Distribution } from "../../shared/population/types.ts";

export interface ChartDatum {
  label: string;
  count: number;
}

export const CHART_PALETTE = [
  "rgb(92 156 214)",
  "rgb(220 134 96)",
  "rgb(104 188 148)",
  "rgb(178 132 206)",
  "rgb(210 178 86)",
  "rgb(96 184 200)",
  "rgb(206 122 152)",
  "rgb(142 158 110)",
] as const;

/** The palette colour of the slice at `index`, starting again after the eighth. */
export function paletteColour(index: number): string {
  return CHART_PALETTE[index % CHART_PALETTE.length];
}

/** The distribution's {label, count} pairs in the order the Bridge sent them; none when absent. */
export function toChartData(distribution: Distribution | null | undefined): ChartDatum[] {
  if (!Array.isArray(distribution)) return [];
  return distribution.map(([label, count]) => ({ label, count }));
}
