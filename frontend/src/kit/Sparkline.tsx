import { useId, type ComponentPropsWithRef } from "react";
import { cn } from "./cn";

/** The line's own props; the rest are the drawing's (an empty series draws a blank box). */
export interface SparklineProps extends Omit<
  ComponentPropsWithRef<"svg">,
  "width" | "height" | "color" | "children" | "ref"
> {
  data: readonly number[];
  color?: string;
  width?: number;
  height?: number;
  strokeWidth?: number;
  showEndDot?: boolean;
  area?: boolean;
  baseline?: boolean;
  className?: string;
}

export interface SparkPoint {
  x: number;
  y: number;
}

/** Points of a series inside a width × height box, keeping strokeWidth clear at top and bottom. */
export function sparklinePoints(
  data: readonly number[],
  width: number,
  height: number,
  strokeWidth: number,
): SparkPoint[] {
  if (data.length === 0) return [];
  const low = Math.min(...data);
  const range = Math.max(...data) - low || 1;
  const usable = height - 2 * strokeWidth;
  const step = data.length > 1 ? width / (data.length - 1) : 0;
  return data.map((v, i) => ({
    x: i * step,
    y: strokeWidth + usable - ((v - low) / range) * usable,
  }));
}

const pair = (p: SparkPoint) => `${p.x.toFixed(2)},${p.y.toFixed(2)}`;

/** "M" to the first point, then "L" to each further one. */
export function sparklinePath(points: readonly SparkPoint[]): string {
  return points.map((p, i) => `${i === 0 ? "M" : "L"}${pair(p)}`).join("");
}

/** The line path closed along the bottom edge. */
export function sparklineAreaPath(points: readonly SparkPoint[], height: number): string {
  if (points.length === 0) return "";
  const first = points[0];
  const last = points[points.length - 1];
  return (
    `${sparklinePath(points)}L${pair({ x: last.x, y: height })}` +
    `L${pair({ x: first.x, y: height })}Z`
  );
}

export function Sparkline({
  data,
  color = "rgb(var(--accent-brand))",
  width = 80,
  height = 32,
  strokeWidth = 1.5,
  showEndDot = false,
  area = false,
  baseline = false,
  className,
  style,
  ...rest
}: SparklineProps) {
  const gradientId = `sparkline-${useId().replace(/[^a-zA-Z0-9_-]/g, "")}`;
  if (data.length === 0) {
    return (
      <span
        aria-hidden
        className={cn("inline-block", className)}
        style={{ ...style, width, height }}
      />
    );
  }
  const points = sparklinePoints(data, width, height, strokeWidth);
  const last = points[points.length - 1];
  return (
    <svg
      role="img"
      aria-label="trend sparkline"
      {...rest}
      style={style}
      width={width}
      height={height}
      viewBox={`0 0 ${width} ${height}`}
      preserveAspectRatio="none"
      className={cn("inline-block", className)}
    >
      {area && (
        <>
          <defs>
            <linearGradient id={gradientId} x1="0" y1="0" x2="0" y2="1">
              <stop offset="0%" style={{ stopColor: color, stopOpacity: 0.22 }} />
              <stop offset="100%" style={{ stopColor: color, stopOpacity: 0 }} />
            </linearGradient>
          </defs>
          <path d={sparklineAreaPath(points, height)} fill={`url(#${gradientId})`} stroke="none" />
        </>
      )}
      {baseline && (
        <line
          x1={0}
          x2={width}
          y1={height - strokeWidth / 2}
          y2={height - strokeWidth / 2}
          style={{ stroke: color }}
          strokeWidth={0.5}
          opacity={0.18}
        />
      )}
      <path
        d={sparklinePath(points)}
        fill="none"
        style={{ stroke: color }}
        strokeWidth={strokeWidth}
        strokeLinecap="round"
        strokeLinejoin="round"
      />
      {showEndDot && (
        <circle
          cx={last.x}
          cy={last.y}
          r={Math.max(1.4 * strokeWidth, 1.6)}
          style={{ fill: color }}
        />
      )}
    </svg>
  );
}
