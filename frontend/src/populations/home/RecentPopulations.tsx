import { useState } from "react";
import { Link } from "react-router";
import { analyticsPath } from "../../shared/paths.ts";
import { Button } from "../../kit/Button.tsx";
import { countOf } from "../../kit/numbers.ts";
import { getProgress } from "../api.ts";
import { formatLocalDate } from "../format.ts";
import { UnavailableNote, useUnavailableMarks } from "../jobAvailability.tsx";
import { useCorvaneStore, type GenerationHistoryEntry } from "../../shared/population/store.ts";

const COLLAPSED_COUNT = 5;
const EXPANDED_COUNT = 20;

const ENTRY =
  "flex items-center justify-between gap-4 rounded-surface " +
  "border border-border-subtle bg-shell-panel px-4 py-3";

export interface RecentPopulationsProps {
  /** Opens the wizard on the export step; the store already holds the job. */
  onReExport: () => void;
}

/** The generation history, newest first, with a re-export and an analytics link per entry. */
export function RecentPopulations({ onReExport }: RecentPopulationsProps) {
  const history = useCorvaneStore((s) => s.generationHistory);
  const [expanded, setExpanded] = useState(false);
  const [opening, setOpening] = useState<string | null>(null);
  const [unavailable, markUnavailable] = useUnavailableMarks();

  if (history.length === 0) {
    return (
      <p className="text-desktop-sm text-text-secondary">
        No populations generated yet. Pick something on the left to get started.
      </p>
    );
  }

  const reExport = async (entry: GenerationHistoryEntry) => {
    setOpening(entry.id);
    const answer = await getProgress(entry.jobId).catch(() => null);
    if (answer?.success === true && answer.data?.status === "complete") {
      const store = useCorvaneStore.getState();
      store.setActiveJob(entry.jobId, {
        count: entry.count,
        format: entry.format,
        geographicFocus: entry.location,
      });
      store.setJobProgress(answer.data);
      onReExport();
    } else {
      markUnavailable(entry.id);
    }
    setOpening(null);
  };

  const shown = history.slice(0, expanded ? EXPANDED_COUNT : COLLAPSED_COUNT);
  return (
    <div className="flex flex-col gap-desktop-sm">
      <ul className="flex flex-col gap-2">
        {shown.map((entry) => (
          <li key={entry.id} className={ENTRY}>
            <div className="flex min-w-0 flex-col">
              <span className="text-desktop-sm font-medium text-text-primary">
                {countOf(entry.count, "patient")}
              </span>
              <span className="flex flex-wrap gap-x-2 text-desktop-xs text-text-secondary">
                <span>{entry.format.toUpperCase()}</span>
                <span aria-hidden>·</span>
                <span>{entry.location || "National"}</span>
                <span aria-hidden>·</span>
                <span>{formatLocalDate(entry.timestamp)}</span>
              </span>
            </div>
            <div className="flex shrink-0 items-center gap-3">
              {unavailable.has(entry.id) ? (
                <UnavailableNote />
              ) : (
                <Button
                  size="sm"
                  variant="secondary"
                  disabled={opening !== null}
                  onClick={() => void reExport(entry)}
                >
                  {opening === entry.id ? "Opening…" : "Re-export"}
                </Button>
              )}
              <Link
                to={analyticsPath(entry.jobId)}
                className="text-desktop-sm text-shell-accent-current hover:underline"
              >
                Analytics
              </Link>
            </div>
          </li>
        ))}
      </ul>
      {history.length > COLLAPSED_COUNT && (
        <Button
          variant="ghost"
          size="sm"
          className="self-start"
          onClick={() => setExpanded((open) => !open)}
        >
          {expanded ? "Show less" : "Show more"}
        </Button>
      )}
    </div>
  );
}
