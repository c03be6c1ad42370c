import { cn } from "../../kit/index.ts";
import type { SchemaColumn } from "../../shared/population/types.ts";

const MARK = "rounded-[3px] px-1 text-[9px] font-semibold leading-4 tracking-wide";

/** "PK" and "FK" marks of a column, or an empty spacer of the same width when it has neither. */
export function KeyMarks({ column }: { column: SchemaColumn }) {
  if (!column.isPrimaryKey && !column.isForeignKey) {
    return <span aria-hidden="true" className="inline-block w-6 shrink-0" />;
  }
  return (
    <span className="inline-flex w-6 shrink-0 flex-col items-start gap-0.5">
      {column.isPrimaryKey && (
        <span title="Primary Key" className={cn(MARK, "bg-accent-brand/15 text-accent-brand")}>
          PK
        </span>
      )}
      {column.isForeignKey && (
        <span title="Foreign Key" className={cn(MARK, "bg-status-info/15 text-status-info")}>
          FK
        </span>
      )}
    </span>
  );
}
