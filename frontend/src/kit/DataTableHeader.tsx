import type { Header, RowData } from "@tanstack/react-table";
import { ArrowUpDown } from "lucide-react";
import type { DataTableFeatures } from "./DataTableModel";
import { ALIGN_CLASS, JUSTIFY_CLASS, type PreparedColumn } from "./DataTableColumns";
import { cn } from "./cn";

const ARIA_SORT = { asc: "ascending", desc: "descending" } as const;

export const HEADER_CELL =
  "sticky top-0 z-[2] bg-surface-elevated " +
  "shadow-[inset_0_-1px_0_var(--shell-border)] " +
  "text-desktop-xs font-medium tracking-wider text-text-tertiary whitespace-nowrap";

/** One header cell of a data column: sort button, width and resize handle. */
export function DataTableHeaderCell<T extends RowData>({
  prepared,
  header,
  resizable,
  sticky,
  className,
}: {
  prepared: PreparedColumn<T>;
  header: Header<DataTableFeatures, T, unknown> | undefined;
  resizable: boolean;
  sticky: boolean;
  className: string;
}) {
  const column = header?.column;
  const sortable = (prepared.column.sortable ?? false) && column !== undefined;
  const sorted = column?.getIsSorted() ?? false;
  const size = resizable ? header?.getSize() : prepared.size;
  const resizing = column?.getIsResizing() ?? false;
  const onResizeStart = resizable ? header?.getResizeHandler() : undefined;

  return (
    <th
      scope="col"
      data-truncate-rank={prepared.truncateRank >= 0 ? prepared.truncateRank : undefined}
      aria-sort={sortable ? (sorted ? ARIA_SORT[sorted] : "none") : undefined}
      style={size !== undefined ? { width: size, maxWidth: size } : undefined}
      className={cn(
        HEADER_CELL,
        ALIGN_CLASS[prepared.align],
        sticky && "left-0 z-[3]",
        !prepared.protected && "overflow-hidden text-ellipsis",
        className,
      )}
    >
      {sortable ? (
        <button
          type="button"
          onClick={(event) => column?.getToggleSortingHandler()?.(event)}
          className={cn(
            "inline-flex max-w-full items-center gap-1 [text-transform:inherit]",
            "hover:text-shell-accent-current",
            JUSTIFY_CLASS[prepared.align],
          )}
        >
          <span className={cn(!prepared.protected && "truncate")}>{prepared.column.header}</span>
          <ArrowUpDown size={12} aria-hidden className="shrink-0" />
        </button>
      ) : (
        prepared.column.header
      )}
      {onResizeStart && (
        <div
          aria-hidden
          onMouseDown={onResizeStart}
          onTouchStart={onResizeStart}
          onClick={(event) => event.stopPropagation()}
          className={cn(
            "absolute top-0 right-0 h-full w-1 cursor-col-resize touch-none select-none",
            "hover:bg-border-focus",
            resizing && "bg-border-focus",
          )}
        />
      )}
    </th>
  );
}
