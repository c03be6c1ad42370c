import { Handle, Position, type NodeProps } from "@xyflow/react";

import { Badge, cn } from "../../kit/index.ts";
import { countOf, formatCount } from "../../kit/numbers.ts";
import type { SchemaTable } from "../../shared/population/types.ts";
import { classificationColor, confidencePercent } from "./domainColors.ts";
import type { TableFlowNode } from "./graphModel.ts";
import { KeyMarks } from "./KeyMarks.tsx";

export const SHOWN_COLUMNS = 8;

// Edges only; nothing is connected by hand.
const HANDLE = "size-1.5! min-w-0! border-0! bg-transparent!";

/** The card of one table: header, its first columns and a footer. */
export function TableCard({ table, selected = false }: { table: SchemaTable; selected?: boolean }) {
  const color = classificationColor(table.classification);
  const columns = table.columns ?? [];
  const hidden = columns.length - SHOWN_COLUMNS;
  return (
    <div
      style={{ borderTopColor: color }}
      className={cn(
        "flex min-w-[200px] max-w-[260px] flex-col rounded-surface border border-t-[3px]",
        "border-border-default bg-surface-panel text-text-primary",
        "shadow-console-md",
        selected && "ring-2 ring-accent-current",
      )}
    >
      <div className="flex items-center gap-2 border-b border-border-subtle px-3 py-2">
        <span className="min-w-0 flex-1 truncate text-desktop-sm font-semibold" title={table.name}>
          {table.name}
        </span>
        <Badge
          size="sm"
          variant="neutral"
          style={{ color, backgroundColor: `${color}1f` }}
          className="shrink-0"
        >
          {table.classification}
        </Badge>
      </div>
      <ul className="nowheel max-h-[160px] overflow-y-auto px-3 py-1.5">
        {columns.slice(0, SHOWN_COLUMNS).map((column, index) => (
          <li
            key={`${index}-${column.name}`}
            className="flex items-center gap-2 py-0.5 text-desktop-xs"
          >
            <KeyMarks column={column} />
            <span className="min-w-0 flex-1 truncate">{column.name}</span>
            <span className="shrink-0 font-mono text-text-tertiary">{column.dataType}</span>
          </li>
        ))}
        {hidden > 0 && (
          <li className="py-0.5 text-desktop-xs text-text-tertiary">{`+${formatCount(hidden)} more`}</li>
        )}
      </ul>
      <div
        className={cn(
          "flex items-center justify-between border-t border-border-subtle px-3 py-1.5",
          "text-desktop-xs text-text-tertiary",
        )}
      >
        <span>{countOf(columns.length, "col")}</span>
        <span>{confidencePercent(table.confidence)}% confidence</span>
      </div>
    </div>
  );
}

/** A table in the schema graph: its card between the edges' two ends. */
export function TableNode({ data, selected }: NodeProps<TableFlowNode>) {
  return (
    <>
      <Handle type="target" position={Position.Top} isConnectable={false} className={HANDLE} />
      <TableCard table={data.table} selected={selected} />
      <Handle type="source" position={Position.Bottom} isConnectable={false} className={HANDLE} />
    </>
  );
}
