import { Button, cn } from "../../kit/index.ts";
import { AskAiSlot } from "../../shared/askAi/AskAiSlot.tsx";
import type { SchemaTable } from "../../shared/population/types.ts";
import { classificationColor, confidencePercent } from "./domainColors.ts";
import { KeyMarks } from "./KeyMarks.tsx";

function askAiTarget(table: SchemaTable) {
  return {
    id: `table:${table.name}`,
    kind: "table" as const,
    summary: `Table ${table.name} (${table.classification})`,
    payload: {
      name: table.name,
      classification: table.classification,
      confidence: table.confidence,
      columns: (table.columns ?? []).map((column) => ({
        name: column.name,
        dataType: column.dataType,
        isPrimaryKey: column.isPrimaryKey,
        isForeignKey: column.isForeignKey,
        referencedTable: column.referencedTable,
        nullable: column.nullable,
      })),
    },
  };
}

function referenceText(table: string, column: string | undefined): string {
  return column ? `→ ${table}.${column}` : `→ ${table}`;
}

/** The selected table's classification and every column, beside the graph. */
export function TableDetails({ table, onClose }: { table: SchemaTable; onClose: () => void }) {
  const color = classificationColor(table.classification);
  return (
    <aside
      aria-label={`Table ${table.name}`}
      className={cn(
        "flex w-[300px] shrink-0 flex-col overflow-hidden rounded-surface border",
        "border-border-subtle bg-surface-panel",
      )}
    >
      <div className="flex items-center gap-2 border-b border-border-subtle px-4 py-3">
        <h4 className="min-w-0 flex-1 truncate text-desktop-base font-semibold text-text-primary">
          {table.name}
        </h4>
        <Button variant="ghost" size="sm" aria-label="Close table details" onClick={onClose}>
          ×
        </Button>
      </div>
      <div className="flex-1 overflow-y-auto px-4 py-3">
        <AskAiSlot target={askAiTarget(table)} variant="menu-item" />
        <div className="flex items-center gap-2 text-desktop-sm text-text-secondary">
          <span
            aria-hidden="true"
            style={{ backgroundColor: color }}
            className="size-2.5 shrink-0 rounded-full"
          />
          <span>{table.classification}</span>
          <span className="text-text-tertiary">{confidencePercent(table.confidence)}%</span>
        </div>
        <h5
          className={cn(
            "mt-4 mb-2 text-desktop-xs font-semibold uppercase tracking-wide",
            "text-text-tertiary",
          )}
        >
          Columns
        </h5>
        <ul className="flex flex-col gap-2">
          {(table.columns ?? []).map((column, index) => (
            <li key={`${index}-${column.name}`} className="flex items-start gap-2 text-desktop-xs">
              <KeyMarks column={column} />
              <div className="min-w-0 flex-1">
                <div className="truncate font-medium text-text-primary">{column.name}</div>
                <div className="font-mono text-text-tertiary">
                  {`${column.dataType} ${column.nullable ? "(nullable)" : "(required)"}`}
                </div>
                {column.isForeignKey && column.referencedTable && (
                  <div className="font-mono text-status-info">
                    {referenceText(column.referencedTable, column.referencedColumn)}
                  </div>
                )}
              </div>
            </li>
          ))}
        </ul>
      </div>
    </aside>
  );
}
