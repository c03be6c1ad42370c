// The four distribution charts of the analytics detail.
import { useState } from "react";
import {
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Legend,
  Pie,
  PieChart,
  ResponsiveContainer,
  Text,
  Tooltip,
  XAxis,
  YAxis,
  type YAxisTickContentProps,
} from "recharts";
import { formatCount } from "../../kit/numbers.ts";
import { CHART_PALETTE, paletteColour, type ChartDatum } from "./distribution.ts";

const TICK = { fontSize: 11, fill: "rgb(var(--text-tertiary))" };
const GRID = { strokeDasharray: "3 3", stroke: "rgb(var(--border-subtle))" };
const CHART_HEIGHT = 200;
// The band of the diagnosis labels; their text ends before the tick mark and its gap (6 + 2).
const LABEL_BAND = 60;
const LABEL_WIDTH = LABEL_BAND - 8;
// The chart tooltip in the theme's colours, so that its heading reads on any theme.
const TOOLTIP = {
  contentStyle: {
    background: "rgb(var(--surface-overlay))",
    border: "1px solid rgb(var(--border-default))",
    borderRadius: 6,
    fontSize: 12,
  },
  labelStyle: { color: "rgb(var(--text-primary))" },
  itemStyle: { color: "rgb(var(--text-secondary))" },
  formatter: (value: unknown) => (typeof value === "number" ? formatCount(value) : String(value)),
  // The hovered band, faint on the dark theme.
  cursor: { fill: "rgb(var(--text-primary) / 0.06)" },
} as const;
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
        <YAxis width={40} tick={TICK} tickFormatter={formatCount} />
        <Tooltip {...TOOLTIP} />
        <Bar dataKey="count" fill={CHART_PALETTE[0]} radius={[4, 4, 0, 0]} {...STILL} />
      </BarChart>
    </ResponsiveContainer>
  );
}

/**
 * A centred pie whose slices take the palette in order. Its legend is drawn below the pie's
 * 300 by 200 pixels rather than inside them, where it would shrink the room of the fixed radius.
 */
export function PieDistribution({ data }: ChartProps) {
  const [legendHost, setLegendHost] = useState<HTMLDivElement | null>(null);
  return (
    <div className="flex flex-col items-center">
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
        <Tooltip {...TOOLTIP} />
        {/* In the order the groups arrive, at the tooltip's size. */}
        {legendHost && (
          <Legend portal={legendHost} itemSorter={null} wrapperStyle={{ fontSize: 12 }} />
        )}
      </PieChart>
      <div ref={setLegendHost} className="w-full" />
    </div>
  );
}

/** A category label on one line of the band: one too long is cut with "…" (the tooltip names it whole). */
function BandTick({ payload, x, y, textAnchor, verticalAnchor, className }: YAxisTickContentProps) {
  return (
    <Text
      {...TICK}
      // Measured in the size it is drawn in.
      style={{ fontSize: `${TICK.fontSize}px` }}
      x={x}
      y={y}
      textAnchor={textAnchor}
      verticalAnchor={verticalAnchor}
      className={className}
      width={LABEL_WIDTH}
      maxLines={1}
    >
      {String(payload.value)}
    </Text>
  );
}

/** Horizontal bars with the labels on the left, with vertical grid lines only. */
export function HorizontalBarChart({ data }: ChartProps) {
  return (
    <ResponsiveContainer width="100%" height={CHART_HEIGHT}>
      <BarChart data={data} layout="vertical">
        <CartesianGrid {...GRID} horizontal={false} />
        <XAxis type="number" tick={TICK} tickFormatter={formatCount} />
        <YAxis type="category" dataKey="label" width={LABEL_BAND} tick={BandTick} interval={0} />
        <Tooltip {...TOOLTIP} />
        <Bar dataKey="count" fill={CHART_PALETTE[1]} radius={[0, 4, 4, 0]} {...STILL} />
      </BarChart>
    </ResponsiveContainer>
  );
}
