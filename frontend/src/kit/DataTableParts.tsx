import type { ReactNode } from "react";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { cn } from "./cn";

export type DataTableDensity = "dense" | "default" | "comfortable";

export const DENSITY_CLASS: Record<DataTableDensity, { height: string; cell: string }> = {
  dense: { height: "h-row-dense", cell: "px-2 text-[11px] leading-4" },
  default: { height: "h-row-default", cell: "px-3" },
  comfortable: { height: "h-row-comfortable", cell: "px-4" },
};

/** Text of a cell without a renderer; absent values show an em dash. */
export function CellText({ value }: { value: unknown }) {
  if (value === null || value === undefined) {
    return <span className="italic text-text-tertiary">—</span>;
  }
  return <>{String(value)}</>;
}

const PAGE_BUTTON =
  "inline-flex size-6 items-center justify-center rounded-data " +
  "text-text-secondary hover:bg-surface-overlay " +
  "disabled:pointer-events-none disabled:opacity-30";

export function DataTableFooter({
  page,
  pageCount,
  canPrevious,
  canNext,
  onPrevious,
  onNext,
}: {
  page: number;
  pageCount: number;
  canPrevious: boolean;
  canNext: boolean;
  onPrevious: () => void;
  onNext: () => void;
}) {
  return (
    <div
      className={cn(
        "flex items-center justify-end gap-2 border-t border-shell-border",
        "px-3 py-1.5",
        "text-desktop-xs text-text-secondary",
      )}
    >
      <span className="tabular-nums">
        Page {page} of {pageCount}
      </span>
      <PageButton label="Previous page" enabled={canPrevious} onClick={onPrevious}>
        <ChevronLeft size={16} aria-hidden />
      </PageButton>
      <PageButton label="Next page" enabled={canNext} onClick={onNext}>
        <ChevronRight size={16} aria-hidden />
      </PageButton>
    </div>
  );
}

function PageButton({
  label,
  enabled,
  onClick,
  children,
}: {
  label: string;
  enabled: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      className={PAGE_BUTTON}
      disabled={!enabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/** The single full-width cell of an empty page. */
export function EmptyRow({
  colSpan,
  emptyContent,
  emptyMessage,
}: {
  colSpan: number;
  emptyContent: ReactNode;
  emptyMessage: ReactNode;
}) {
  const hasContent = emptyContent !== undefined && emptyContent !== null;
  return (
    <tr>
      <td
        colSpan={colSpan}
        className={cn("text-center text-text-tertiary", hasContent ? "p-0" : "py-8")}
      >
        {hasContent ? emptyContent : emptyMessage}
      </td>
    </tr>
  );
}
