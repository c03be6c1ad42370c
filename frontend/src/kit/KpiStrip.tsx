import type { ComponentPropsWithRef, KeyboardEvent, ReactNode } from "react";
import { cn } from "./cn";
import { Sparkline } from "./Sparkline";

export type KpiTone = "neutral" | "success" | "warning" | "danger" | "info" | "accent";
export type KpiDirection = "up" | "down" | "flat";

export interface KpiDelta {
  direction: KpiDirection;
  value: string;
  goodDirection: "up" | "down" | "none";
}

export interface KpiTile {
  id: string;
  label: string;
  value: ReactNode;
  tone?: KpiTone;
  icon?: ReactNode;
  delta?: KpiDelta;
  hint?: ReactNode;
  trend?: readonly number[];
  lead?: boolean;
  onClick?: () => void;
}

export type KpiStripColumns = 3 | 4 | 5;
export type KpiStripVariant = "tiles" | "rail";

export interface KpiStripProps extends Omit<ComponentPropsWithRef<"div">, "children"> {
  tiles: readonly KpiTile[];
  columns?: KpiStripColumns;
  variant?: KpiStripVariant;
  className?: string;
}

const GRID: Record<KpiStripColumns, string> = {
  3: "md:grid-cols-3",
  4: "md:grid-cols-2 lg:grid-cols-4",
  5: "md:grid-cols-2 lg:grid-cols-3 xl:grid-cols-5",
};

/** The tone's colour as a CSS value (for text and the sparkline). */
export const KPI_TONE_COLOR: Record<KpiTone, string> = {
  neutral: "rgb(var(--text-secondary))",
  success: "rgb(var(--status-success))",
  warning: "rgb(var(--status-warning))",
  danger: "rgb(var(--status-error))",
  info: "rgb(var(--status-info))",
  accent: "var(--shell-accent-current)",
};

const TONE_BORDER: Partial<Record<KpiTone, string>> = {
  success: "border-status-success/40",
  warning: "border-status-warning/40",
  danger: "border-status-error/40",
};

const RAIL_GRADIENT =
  "bg-[linear-gradient(90deg,rgb(var(--surface-panel)),rgb(var(--surface-raised)/0.72)," +
  "rgb(var(--surface-panel)))]";

const DELTA_MARK: Record<KpiDirection, string> = { up: "▲", down: "▼", flat: "●" };

/** Colour of a delta: neutral when flat or without a good direction, else good or bad. */
export function deltaColor(delta: KpiDelta): string {
  if (delta.direction === "flat" || delta.goodDirection === "none") {
    return "text-text-tertiary";
  }
  return delta.direction === delta.goodDirection ? "text-status-success" : "text-status-error";
}

function Tile({ tile, variant }: { tile: KpiTile; variant: KpiStripVariant }) {
  const tone = tile.tone ?? "neutral";
  const color = KPI_TONE_COLOR[tone];
  const clickable = tile.onClick !== undefined;
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    tile.onClick?.();
  };
  return (
    <div
      data-kpi-tile={tile.id}
      role={clickable ? "button" : undefined}
      tabIndex={clickable ? 0 : undefined}
      onClick={tile.onClick}
      onKeyDown={clickable ? onKeyDown : undefined}
      className={cn(
        "flex min-w-0 flex-col gap-1 px-4 py-3",
        tile.lead && "md:col-span-2",
        variant === "tiles" && [
          "rounded-data border border-shell-border",
          "bg-shell-panel",
          TONE_BORDER[tone],
          clickable && "hover:border-accent-current/45",
        ],
        variant === "rail" && [
          "border-b border-border-default last:border-b-0",
          "md:border-r md:border-b-0 md:last:border-r-0",
          clickable && "hover:bg-accent-current/7",
        ],
        clickable && [
          "cursor-pointer outline-none focus-visible:ring-2",
          "focus-visible:ring-shell-accent-current",
          variant === "rail" && "focus-visible:ring-inset",
        ],
      )}
    >
      <div className="flex min-w-0 items-center justify-between gap-2">
        <span className="ah-text-eyebrow min-w-0 truncate">{tile.label}</span>
        {tile.icon && (
          <span
            className={cn("flex size-5 shrink-0 items-center justify-center", "text-text-tertiary")}
          >
            {tile.icon}
          </span>
        )}
      </div>
      <div className="flex min-w-0 items-baseline gap-2">
        <span
          className={cn(
            "ah-text-display min-w-0 truncate",
            tile.lead ? "text-[32px]/[36px]" : "text-[24px]/[28px]",
          )}
          style={{ color }}
        >
          {tile.value}
        </span>
        {tile.delta && tone !== "accent" && (
          <span
            aria-label={`${tile.delta.direction} ${tile.delta.value}`}
            className={cn("ah-text-caption shrink-0", deltaColor(tile.delta))}
          >
            {DELTA_MARK[tile.delta.direction]} {tile.delta.value}
          </span>
        )}
      </div>
      {(tile.hint || (tile.trend && tile.trend.length > 1)) && (
        <div className="flex min-w-0 items-center justify-between gap-2">
          <span className="ah-text-caption min-w-0 truncate text-text-tertiary">{tile.hint}</span>
          {tile.trend && tile.trend.length > 1 && (
            <Sparkline
              data={tile.trend}
              color={color}
              width={tile.lead ? 96 : 64}
              height={tile.lead ? 24 : 20}
              strokeWidth={1.25}
              className="shrink-0"
            />
          )}
        </div>
      )}
    </div>
  );
}

export function KpiStrip({ tiles, columns, variant = "tiles", className, ...rest }: KpiStripProps) {
  const cols = columns ?? (tiles.length === 5 ? 5 : 4);
  return (
    <div
      {...rest}
      className={cn(
        "grid grid-cols-1",
        GRID[cols],
        variant === "tiles" && "gap-3",
        variant === "rail" && [
          "overflow-hidden rounded-[4px] border border-border-default",
          RAIL_GRADIENT,
          "shadow-[inset_0_1px_0_rgb(255_255_255/0.04)]",
        ],
        className,
      )}
    >
      {tiles.map((tile) => (
        <Tile key={tile.id} tile={tile} variant={variant} />
      ))}
    </div>
  );
}
