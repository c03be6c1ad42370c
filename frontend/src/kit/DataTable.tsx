import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type ComponentPropsWithRef,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from "react";
import type { Row, RowData } from "@tanstack/react-table";
import { Input } from "./Input";
import { cn } from "./cn";
import { ALIGN_CLASS, prepareColumns, type DataTableColumn } from "./DataTableColumns";
import { DataTableHeaderCell, HEADER_CELL } from "./DataTableHeader";
import { useDataTableModel, type DataTableFeatures } from "./DataTableModel";
import {
  CellText,
  DataTableFooter,
  DENSITY_CLASS,
  EmptyRow,
  type DataTableDensity,
} from "./DataTableParts";

export type { DataTableAlign, DataTableColumn } from "./DataTableColumns";
export type { DataTableDensity } from "./DataTableParts";

/** The table's own props; the rest are its outer box's. */
export interface DataTableProps<T extends RowData> extends Omit<
  ComponentPropsWithRef<"div">,
  "children"
> {
  data: T[];
  columns: DataTableColumn<T>[];
  pageSize?: number;
  filterable?: boolean;
  emptyMessage?: ReactNode;
  emptyContent?: ReactNode;
  bodyMaxHeight?: number | string;
  density?: DataTableDensity;
  zebra?: boolean;
  strongRowDividers?: boolean;
  rowNumbers?: boolean;
  stickyFirstColumn?: boolean;
  truncationOrder?: string[];
  resizable?: boolean;
  onRowSelect?: (row: T) => void;
  getRowId?: (row: T, index: number) => string;
  focusedRowId?: string | null;
  onFocusedRowChange?: (id: string, row: T) => void;
  expandedRowId?: string | null;
  onExpandedRowChange?: (id: string | null, row: T) => void;
  renderExpandedRow?: (row: T) => ReactNode;
  onRowOpen?: (row: T) => void;
  manualDataMode?: boolean;
  headerCase?: "uppercase" | "normal";
  className?: string;
}

type TableRow<T extends RowData> = Row<DataTableFeatures, T>;

// Controls inside a row that keep their own Enter, Space and click.
const INNER_CONTROL =
  "input, textarea, select, button, a, label, [role='checkbox'], [role='switch'], " +
  "[role='button'], [role='link'], [role='menuitem']";

function fromInnerControl(target: EventTarget, row: HTMLElement): boolean {
  if (!(target instanceof Element)) return false;
  const control = target.closest(INNER_CONTROL);
  return control !== null && control !== row && row.contains(control);
}

const STICKY_CELL =
  "sticky left-0 z-[1] " +
  "[background:linear-gradient(var(--row-bg),var(--row-bg)),rgb(var(--surface-elevated))]";

export function DataTable<T extends RowData>({
  data,
  columns,
  pageSize = 25,
  filterable = false,
  emptyMessage = "No data",
  emptyContent,
  bodyMaxHeight,
  density = "default",
  zebra = false,
  strongRowDividers = false,
  rowNumbers = false,
  stickyFirstColumn = false,
  truncationOrder,
  resizable = false,
  onRowSelect,
  getRowId,
  focusedRowId,
  onFocusedRowChange,
  expandedRowId,
  onExpandedRowChange,
  renderExpandedRow,
  onRowOpen,
  manualDataMode = false,
  headerCase = "uppercase",
  className,
  ...rest
}: DataTableProps<T>) {
  const prepared = useMemo(
    () => prepareColumns(columns, truncationOrder),
    [columns, truncationOrder],
  );
  const table = useDataTableModel({
    data,
    prepared,
    pageSize,
    manual: manualDataMode,
    resizable,
    getRowId,
  });
  const [ownFocusId, setOwnFocusId] = useState<string | null>(null);
  const rowElements = useRef(new Map<string, HTMLTableRowElement>());
  const frame = useRef<number | null>(null);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  const rows = table.getRowModel().rows;
  const headers = new Map(table.getHeaderGroups()[0]?.headers.map((h) => [h.id, h]) ?? []);
  const interactive = Boolean(onRowSelect || renderExpandedRow || onRowOpen);
  const expandable = renderExpandedRow !== undefined;
  const focusedId = focusedRowId !== undefined ? focusedRowId : ownFocusId;
  const densityClass = DENSITY_CLASS[density];
  const colSpan = prepared.length + (rowNumbers ? 1 : 0);
  const { pageIndex } = table.state.pagination;

  function focusRow(row: TableRow<T>) {
    setOwnFocusId(row.id);
    onFocusedRowChange?.(row.id, row.original);
  }

  function toggleExpanded(row: TableRow<T>) {
    if (!expandable) return;
    onExpandedRowChange?.(expandedRowId === row.id ? null : row.id, row.original);
  }

  function activate(row: TableRow<T>) {
    focusRow(row);
    onRowSelect?.(row.original);
    toggleExpanded(row);
  }

  function moveFocus(row: TableRow<T>, index: number, step: 1 | -1) {
    const focusedIndex = focusedId == null ? -1 : rows.findIndex((r) => r.id === focusedId);
    const from = focusedIndex >= 0 ? focusedIndex : index;
    const next = rows[Math.min(rows.length - 1, Math.max(0, from + step))];
    focusRow(next);
    if (row.id === expandedRowId) onExpandedRowChange?.(next.id, next.original);
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      const element = rowElements.current.get(next.id);
      element?.focus();
      element?.scrollIntoView({ block: "nearest", inline: "nearest" });
    });
  }

  function onRowClick(event: MouseEvent<HTMLTableRowElement>, row: TableRow<T>) {
    if (fromInnerControl(event.target, event.currentTarget)) return;
    activate(row);
  }

  function onRowKeyDown(
    event: KeyboardEvent<HTMLTableRowElement>,
    row: TableRow<T>,
    index: number,
  ) {
    const inner = fromInnerControl(event.target, event.currentTarget);
    switch (event.key) {
      case "Enter":
        if (inner) return;
        event.preventDefault();
        if (onRowOpen) onRowOpen(row.original);
        else activate(row);
        return;
      case " ":
        if (inner) return;
        event.preventDefault();
        focusRow(row);
        toggleExpanded(row);
        return;
      case "Escape":
        if (row.id !== expandedRowId) return;
        event.preventDefault();
        onExpandedRowChange?.(null, row.original);
        return;
      case "ArrowDown":
      case "ArrowUp":
        event.preventDefault();
        moveFocus(row, index, event.key === "ArrowDown" ? 1 : -1);
        return;
    }
  }

  function rowClass(index: number, focused: boolean) {
    return cn(
      "bg-row-bg [--row-bg:transparent]",
      zebra && !focused && index % 2 === 0 && "[--row-bg:rgb(var(--surface-raised)/0.38)]",
      focused
        ? "[--row-bg:var(--shell-accent-soft)]"
        : "hover:[--row-bg:rgb(var(--surface-overlay))]",
      !zebra && "border-b",
      !zebra && (strongRowDividers ? "border-border-default" : "border-shell-border"),
      interactive &&
        "cursor-pointer focus-visible:outline-2 focus-visible:-outline-offset-2 " +
          "focus-visible:outline-solid focus-visible:outline-shell-accent-current",
    );
  }

  const cellBase = cn(densityClass.height, densityClass.cell, "align-middle");

  return (
    <div {...rest} className={cn("flex min-w-0 flex-col gap-3", className)}>
      {filterable && (
        <Input
          type="search"
          aria-label="Search"
          placeholder="Search..."
          className="h-9"
          value={String(table.state.globalFilter ?? "")}
          onChange={(event) => table.setGlobalFilter(event.target.value)}
        />
      )}
      <div
        className={cn(
          "overflow-hidden rounded-data border",
          "border-shell-border bg-surface-elevated",
        )}
      >
        <div className="overflow-auto" style={{ maxHeight: bodyMaxHeight }}>
          <table
            className={cn("border-collapse text-desktop-sm", resizable ? "table-fixed" : "w-full")}
            style={resizable ? { width: table.getTotalSize() + (rowNumbers ? 40 : 0) } : undefined}
          >
            <thead>
              <tr className={cn(headerCase === "uppercase" && "uppercase")}>
                {rowNumbers && (
                  <th
                    scope="col"
                    className={cn(
                      HEADER_CELL,
                      densityClass.height,
                      densityClass.cell,
                      "w-10 text-right",
                      stickyFirstColumn && "left-0 z-[3]",
                    )}
                  >
                    #
                  </th>
                )}
                {prepared.map((p, i) => (
                  <DataTableHeaderCell
                    key={p.key}
                    prepared={p}
                    header={headers.get(p.key)}
                    resizable={resizable}
                    sticky={stickyFirstColumn && !rowNumbers && i === 0}
                    className={cn(densityClass.height, densityClass.cell)}
                  />
                ))}
              </tr>
            </thead>
            <tbody className="[&>tr:last-child]:border-b-0">
              {rows.length === 0 && (
                <EmptyRow
                  colSpan={colSpan}
                  emptyContent={emptyContent}
                  emptyMessage={emptyMessage}
                />
              )}
              {rows.map((row, index) => {
                const focused = interactive && row.id === focusedId;
                const expanded = expandable && row.id === expandedRowId;
                return [
                  <tr
                    key={row.id}
                    ref={(element) => {
                      if (element) rowElements.current.set(row.id, element);
                      else rowElements.current.delete(row.id);
                    }}
                    data-row-id={row.id}
                    role={interactive ? "button" : undefined}
                    tabIndex={interactive ? 0 : undefined}
                    aria-pressed={interactive ? focused : undefined}
                    aria-selected={interactive ? focused : undefined}
                    onClick={interactive ? (event) => onRowClick(event, row) : undefined}
                    onKeyDown={interactive ? (event) => onRowKeyDown(event, row, index) : undefined}
                    className={rowClass(index, focused)}
                  >
                    {rowNumbers && (
                      <td
                        className={cn(
                          cellBase,
                          "w-10 text-right tabular-nums text-text-tertiary",
                          stickyFirstColumn && STICKY_CELL,
                          focused && "shadow-[inset_2px_0_0_0_var(--shell-accent-current)]",
                        )}
                      >
                        {index + 1}
                      </td>
                    )}
                    {prepared.map((p, i) => {
                      const value = (row.original as Record<string, unknown>)[p.key];
                      const size = resizable ? headers.get(p.key)?.getSize() : p.size;
                      return (
                        <td
                          key={p.key}
                          data-truncate-rank={p.truncateRank >= 0 ? p.truncateRank : undefined}
                          style={size !== undefined ? { maxWidth: size } : undefined}
                          className={cn(
                            cellBase,
                            ALIGN_CLASS[p.align],
                            p.numeric && "tabular-nums",
                            p.protected
                              ? "whitespace-nowrap"
                              : "overflow-hidden text-ellipsis whitespace-nowrap",
                            stickyFirstColumn && !rowNumbers && i === 0 && STICKY_CELL,
                            focused &&
                              !rowNumbers &&
                              i === 0 &&
                              "shadow-[inset_2px_0_0_0_var(--shell-accent-current)]",
                          )}
                        >
                          {p.column.cell ? (
                            p.column.cell(value, row.original)
                          ) : (
                            <CellText value={value} />
                          )}
                        </td>
                      );
                    })}
                  </tr>,
                  expanded && (
                    <tr key={`${row.id}-expanded`} data-expanded-for={row.id}>
                      <td
                        colSpan={colSpan}
                        className={cn("border-b border-border-default p-0", "bg-surface-raised")}
                      >
                        {renderExpandedRow?.(row.original)}
                      </td>
                    </tr>
                  ),
                ];
              })}
            </tbody>
          </table>
        </div>
        {data.length > pageSize && (
          <DataTableFooter
            page={pageIndex + 1}
            pageCount={Math.max(1, table.getPageCount())}
            canPrevious={table.getCanPreviousPage()}
            canNext={table.getCanNextPage()}
            onPrevious={() => table.previousPage()}
            onNext={() => table.nextPage()}
          />
        )}
      </div>
    </div>
  );
}
