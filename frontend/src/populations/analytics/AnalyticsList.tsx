import { ChartColumn } from "lucide-react";
import { Link, useNavigate } from "react-router";
import { analyticsPath, PATHS } from "../../shared/paths.ts";
import { EmptyState } from "../../kit/EmptyState.tsx";
import { countOf } from "../../kit/numbers.ts";
import { formatLocalDate } from "../format.ts";
import { UnavailableNote, useUnknownJobMarks } from "../jobAvailability.tsx";
import { useCorvaneStore, type GenerationHistoryEntry } from "../../shared/population/store.ts";

const EMPTY_TEXT =
  "Generate a population and its age, sex, race, and diagnosis distributions land here.";

const ROW =
  "flex items-center justify-between gap-4 rounded-surface " +
  "border border-border-subtle bg-shell-panel px-4 py-3 " +
  "transition-colors hover:bg-surface-overlay";

/** The generation history, newest first, each entry leading to its analytics. */
export function AnalyticsList() {
  const history = useCorvaneStore((s) => s.generationHistory);
  const navigate = useNavigate();
  const unavailable = useUnknownJobMarks(history);

  if (history.length === 0) {
    return (
      <EmptyState
        className="py-desktop-lg"
        icon={<ChartColumn />}
        title="No populations to analyze yet"
        description={EMPTY_TEXT}
        action={{ label: "Generate a population", onClick: () => void navigate(PATHS.generate) }}
      />
    );
  }

  return (
    <ul className="flex flex-col gap-2" aria-label="Generated populations">
      {history.map((entry) => (
        <li key={entry.id}>
          {unavailable.has(entry.id) ? (
            <div className={ROW}>
              <EntrySummary entry={entry} />
              <UnavailableNote />
            </div>
          ) : (
            <Link to={analyticsPath(entry.jobId)} className={ROW}>
              <EntrySummary entry={entry} />
              <span className="shrink-0 text-desktop-sm text-shell-accent-current">View</span>
            </Link>
          )}
        </li>
      ))}
    </ul>
  );
}

function EntrySummary({ entry }: { entry: GenerationHistoryEntry }) {
  return (
    <div className="flex min-w-0 flex-col">
      <span className="text-desktop-sm font-medium text-text-primary">
        {countOf(entry.count, "patient")}
      </span>
      <span className="flex flex-wrap gap-x-2 text-desktop-xs text-text-secondary">
        <span className="font-mono">{entry.format.toUpperCase()}</span>
        <span>{entry.location || "National"}</span>
        <span aria-hidden>·</span>
        <span>{formatLocalDate(entry.timestamp)}</span>
      </span>
    </div>
  );
}
