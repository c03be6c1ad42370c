// The four distribution charts of the analytics detail.
import {
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Legend,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip,
  XAxis,
  YAxis,
} from "recharts";
import { CHART_PALETTE, paletteColour, type ChartDatum } from "./distribution.ts";

const TICK = { fontSize: 11, fill: "rgb(var(--text-tertiary))" };
const GRID = { strokeDasharray: "3 3", stroke: "rgb(var(--border-subtle))" };
const CHART_HEIGHT = 200;
// Drawn at once: the figures are final when they arrive.
const STILL = { isAnimationActive: false } as const;

export interface ChartProps {
  data: ChartDatum[];
}

/** Columns along the labels, with horizontal grid lines only. */
export function ColumnChart({ data }: ChartProps) {
  return (
    <ResponsiveContainer width="100%" height={CHART_HEIGHT}>
      <BarChart data={data}>
        <CartesianGrid {...GRID} vertical={false} />
        <XAxis dataKey="label" tick={TICK} />
        <YAxis width={40} tick={TICK} />
        <Tooltip />
        <Bar dataKey="count" fill={CHART_PALETTE[0]} radius={[4, 4, 0, 0]} {...STILL} />
      </BarChart>
    </ResponsiveContainer>
  );
}

/** A centred pie whose slices take the palette in order. */
export function PieDistribution({ data }: ChartProps) {
  return (
    <div className="flex justify-center">
      <PieChart width={300} height={CHART_HEIGHT}>
        <Pie
          data={data}
          dataKey="count"
          nameKey="label"
          cx="50%"
          cy="50%"
          outerRadius={80}
          {...STILL}
        >
          {data.map((datum, index) => (
            <Cell key={datum.label} fill={paletteColour(index)} />
          ))}
        </Pie>
        <Tooltip />
        <Legend />
      </PieChart>
    </div>
  );
}

/** Horizontal bars with the labels on the left, with vertical grid lines only. */
export function HorizontalBarChart({ data }: ChartProps) {
  return (
    <ResponsiveContainer width="100%" height={CHART_HEIGHT}>
      <BarChart data={data} layout="vertical">
        <CartesianGrid {...GRID} horizontal={false} />
        <XAxis type="number" tick={TICK} />
        <YAxis type="category" dataKey="label" width={60} tick={TICK} />
        <Tooltip />
        <Bar dataKey="count" fill={CHART_PALETTE[1]} radius={[0, 4, 4, 0]} {...STILL} />
      </BarChart>
    </ResponsiveContainer>
  );
}
