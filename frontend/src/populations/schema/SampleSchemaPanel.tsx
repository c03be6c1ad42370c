import type { RefObject } from "react";

import { useBridgePort } from "../../bridge/useBridgePort.ts";
import { CONTROL_FOCUS, Spinner, cn } from "../../kit/index.ts";
import { countOf } from "../../kit/numbers.ts";
import type { LibrarySchema } from "../../shared/population/types.ts";

export interface SampleSchemaPanelProps {
  library: readonly LibrarySchema[];
  /** Shows the loading line instead of the list. */
  loading: boolean;
  /** The schema being loaded; every card is disabled meanwhile. */
  loadingName: string | null;
  onPick: (name: string) => void;
  anchor?: RefObject<HTMLDivElement | null>;
}

/** The Bridge's built-in schemas as cards; picking one loads it. */
export function SampleSchemaPanel({
  library,
  loading,
  loadingName,
  onPick,
  anchor,
}: SampleSchemaPanelProps) {
  const port = useBridgePort();
  return (
    <div ref={anchor} className="flex flex-col gap-3">
      <p className="text-desktop-sm text-text-secondary">
        Pick a pre-built schema to generate FK-safe data that matches it — no database or setup
        required.
      </p>
      {loading ? (
        <p className="flex items-center gap-2 text-desktop-sm text-text-secondary">
          <Spinner />
          Loading schemas…
        </p>
      ) : library.length === 0 ? (
        <p className="text-desktop-sm text-text-tertiary">
          {`No bundled schemas available. Check that the Bridge is running on :${port}.`}
        </p>
      ) : (
        <div className="grid grid-cols-[repeat(auto-fill,minmax(240px,1fr))] gap-3">
          {library.map((entry) => (
            <LibraryCard
              key={entry.name}
              entry={entry}
              loading={loadingName === entry.name}
              disabled={loadingName !== null}
              onPick={() => onPick(entry.name)}
            />
          ))}
        </div>
      )}
    </div>
  );
}

function LibraryCard({
  entry,
  loading,
  disabled,
  onPick,
}: {
  entry: LibrarySchema;
  loading: boolean;
  disabled: boolean;
  onPick: () => void;
}) {
  return (
    <button
      type="button"
      data-testid={`library-card-${entry.name}`}
      disabled={disabled}
      aria-busy={loading || undefined}
      onClick={onPick}
      className={cn(
        "flex flex-col gap-1.5 rounded-surface border border-border-subtle bg-surface-raised p-4",
        "text-left transition-[background-color,border-color] duration-fast",
        "hover:border-border-default hover:bg-surface-overlay",
        "disabled:cursor-not-allowed disabled:opacity-60",
        CONTROL_FOCUS,
      )}
    >
      <span className="flex items-center gap-2">
        <span className="min-w-0 flex-1 truncate text-desktop-sm font-semibold text-text-primary">
          {entry.displayName}
        </span>
        {loading && <Spinner className="text-accent-current" />}
      </span>
      <span className="line-clamp-2 text-desktop-xs text-text-secondary">{entry.description}</span>
      <span className="flex flex-wrap items-center gap-1.5 text-desktop-xs text-text-tertiary">
        <span className="rounded-data bg-surface-overlay px-1.5 text-text-secondary">
          {entry.category}
        </span>
        <span>{countOf(entry.tableCount, "table")}</span>
        <span aria-hidden="true">·</span>
        <span>{countOf(entry.relationshipCount, "FK")}</span>
      </span>
    </button>
  );
}
