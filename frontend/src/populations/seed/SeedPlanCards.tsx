import { useMemo, type RefObject } from "react";

import { Badge, DataTable, type DataTableColumn } from "../../kit/index.ts";
import { formatCount } from "../format.ts";
import { TitledCard } from "../TitledCard.tsx";
import type { FkIntegrityCheck, TableRowCount } from "../../shared/population/types.ts";

const FK_SAFE_TEXT =
  "FK-safe by construction: parent tables are inserted before children, so every foreign key " +
  "references a row that already exists.";

const ROW_COLUMNS: DataTableColumn<TableRowCount>[] = [
  { key: "tableName", header: "Table" },
  {
    key: "rows",
    header: "Rows seeded",
    numeric: true,
    cell: (_value, row) => <span className="text-status-success">{formatCount(row.rows)}</span>,
  },
];

const FK_COLUMNS: DataTableColumn<FkIntegrityCheck>[] = [
  { key: "constraintName", header: "Constraint" },
  {
    key: "fromTo",
    header: "From → To",
    cell: (_value, row) => `${row.fromTable} → ${row.toTable}`,
  },
  {
    key: "passed",
    header: "Status",
    cell: (_value, row) =>
      row.passed ? (
        <Badge variant="success">Pass</Badge>
      ) : (
        <Badge variant="danger">Fail ({formatCount(row.violationCount)})</Badge>
      ),
  },
];

export function RowsSeededCard({ rows }: { rows: readonly TableRowCount[] }) {
  const data = useMemo(() => [...rows], [rows]);
  return (
    <TitledCard title="Rows Seeded" body={{ "data-testid": "seed-row-counts" }}>
      <DataTable
        data={data}
        columns={ROW_COLUMNS}
        emptyMessage="No tables were mapped for this population."
      />
    </TitledCard>
  );
}

export function FkIntegrityCard({
  checks,
  anchor,
}: {
  checks: readonly FkIntegrityCheck[];
  anchor?: RefObject<HTMLDivElement | null>;
}) {
  const data = useMemo(() => [...checks], [checks]);
  return (
    <TitledCard ref={anchor} title="Foreign Key Integrity" description={FK_SAFE_TEXT}>
      <DataTable
        data={data}
        columns={FK_COLUMNS}
        emptyMessage="No cross-table foreign keys in this schema."
      />
    </TitledCard>
  );
}
