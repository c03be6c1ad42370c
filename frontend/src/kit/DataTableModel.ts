import { useCallback, useEffect, useMemo, useRef } from "react";
import {
  columnFilteringFeature,
  columnResizingFeature,
  columnSizingFeature,
  createFilteredRowModel,
  createPaginatedRowModel,
  createSortedRowModel,
  globalFilteringFeature,
  rowPaginationFeature,
  rowSortingFeature,
  sortFn_alphanumeric,
  sortFn_basic,
  sortFn_datetime,
  sortFn_text,
  tableFeatures,
  useTable,
  type ColumnDef,
  type RowData,
} from "@tanstack/react-table";
import type { PreparedColumn } from "./DataTableColumns";

/** Features behind `DataTable`: default sorting, text filter, paging and column sizing. */
export const dataTableFeatures = tableFeatures({
  columnFilteringFeature,
  globalFilteringFeature,
  filteredRowModel: createFilteredRowModel(),
  rowSortingFeature,
  sortedRowModel: createSortedRowModel(),
  sortFns: {
    alphanumeric: sortFn_alphanumeric,
    basic: sortFn_basic,
    datetime: sortFn_datetime,
    text: sortFn_text,
  },
  rowPaginationFeature,
  paginatedRowModel: createPaginatedRowModel(),
  columnSizingFeature,
  columnResizingFeature,
});

export type DataTableFeatures = typeof dataTableFeatures;

function toColumnDef<T extends RowData>(
  prepared: PreparedColumn<T>,
): ColumnDef<DataTableFeatures, T, unknown> {
  const key = prepared.key;
  return {
    id: key,
    header: key,
    accessorFn: (row: T) => (row as Record<string, unknown>)[key],
    enableSorting: prepared.column.sortable ?? false,
    ...(prepared.size !== undefined ? { size: prepared.size } : {}),
  };
}

export interface DataTableModelOptions<T extends RowData> {
  data: T[];
  prepared: PreparedColumn<T>[];
  pageSize: number;
  manual: boolean;
  resizable: boolean;
  getRowId?: (row: T, index: number) => string;
}

/** The table instance: rows in order of sorting, filtering and paging unless `manual`. */
export function useDataTableModel<T extends RowData>({
  data,
  prepared,
  pageSize,
  manual,
  resizable,
  getRowId,
}: DataTableModelOptions<T>) {
  const columns = useMemo(() => prepared.map(toColumnDef), [prepared]);
  const rowId = useCallback(
    (row: T, index: number) => (getRowId ? getRowId(row, index) : String(index)),
    [getRowId],
  );
  const table = useTable({
    features: dataTableFeatures,
    columns,
    data,
    getRowId: rowId,
    initialState: { pagination: { pageIndex: 0, pageSize } },
    manualSorting: manual,
    manualFiltering: manual,
    manualPagination: manual,
    enableMultiSort: false,
    enableColumnResizing: resizable,
    columnResizeMode: "onChange",
  });

  // The page size follows the prop whenever it changes.
  const tableRef = useRef(table);
  tableRef.current = table;
  useEffect(() => {
    tableRef.current.setPageSize(pageSize);
  }, [pageSize]);

  return table;
}
