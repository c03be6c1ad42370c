import type { ReactNode } from "react";

export type DataTableAlign = "left" | "right" | "center";

/** One column of a `DataTable`. */
export interface DataTableColumn<T> {
  /** The row property shown, and the column's id. */
  key: string;
  header: ReactNode;
  cell?: (value: unknown, row: T) => ReactNode;
  sortable?: boolean;
  /** A width such as "120px"; its leading integer is the column's size in pixels. */
  width?: string;
  align?: DataTableAlign;
  numeric?: boolean;
  meta?: { numeric?: boolean };
}

/** A column with its derived layout facts. */
export interface PreparedColumn<T> {
  column: DataTableColumn<T>;
  key: string;
  numeric: boolean;
  align: DataTableAlign;
  /** Pixel size from `width`, when it has a leading integer. */
  size: number | undefined;
  /** Position of the key in the truncation order; -1 when the order leaves it out. */
  truncateRank: number;
  /** Never wraps and never truncates. */
  protected: boolean;
}

/** Leading integer of a width string, e.g. "120px" → 120. */
export function widthToSize(width: string | undefined): number | undefined {
  if (width === undefined) return undefined;
  const match = /^\s*(\d+)/.exec(width);
  return match ? Number(match[1]) : undefined;
}

export function prepareColumns<T>(
  columns: readonly DataTableColumn<T>[],
  truncationOrder?: readonly string[],
): PreparedColumn<T>[] {
  const order = truncationOrder ?? columns.map((c) => c.key).reverse();
  const protectedKey = order.length > 0 ? order[order.length - 1] : undefined;
  return columns.map((column) => {
    const numeric = column.meta?.numeric ?? column.numeric ?? false;
    return {
      column,
      key: column.key,
      numeric,
      align: column.align ?? (numeric ? "right" : "left"),
      size: widthToSize(column.width),
      truncateRank: order.indexOf(column.key),
      protected: column.key === protectedKey,
    };
  });
}

export const ALIGN_CLASS: Record<DataTableAlign, string> = {
  left: "text-left",
  right: "text-right",
  center: "text-center",
};

export const JUSTIFY_CLASS: Record<DataTableAlign, string> = {
  left: "justify-start",
  right: "justify-end",
  center: "justify-center",
};
