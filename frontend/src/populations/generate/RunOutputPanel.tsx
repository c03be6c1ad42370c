import { Check, X } from "lucide-react";
import { BUSY_PULSE, cn, EmptyState, ProgressBar } from "../../kit/index.ts";
import { countOf, formatCount, nounFor } from "../../kit/numbers.ts";
import { useFollowActiveJob } from "./useFollowActiveJob.ts";
import { useCorvaneStore, type GenerationHistoryEntry } from "../../shared/population/store.ts";
import { isTerminal, type JobProgress } from "../../shared/population/types.ts";

const RECENT_RUNS_SHOWN = 5;
const EMPTY_DESCRIPTION =
  "Kick off a population seed from any wizard step. Progress and the latest run summary will " +
  "land here automatically.";

/** The locale's time of day with two-digit hours, minutes and seconds; unreadable text as is. */
export function formatRunTime(value: string): string {
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return date.toLocaleTimeString(undefined, {
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
  });
}

function StatusIcon({ status }: { status: string }) {
  if (status === "complete") {
    return <Check size={14} aria-hidden="true" className="text-status-success" />;
  }
  if (status === "failed") {
    return <X size={14} aria-hidden="true" className="text-status-error" />;
  }
  // The dot pulses only while the job runs: a cancelled job's stays still.
  return (
    <span
      aria-hidden="true"
      data-testid="run-output-dot"
      className={cn(
        "inline-block size-2 rounded-full",
        !isTerminal(status) && BUSY_PULSE,
        "bg-shell-accent-current",
      )}
    />
  );
}

function JobCard({ jobId, progress }: { jobId: string | null; progress: JobProgress }) {
  // The Bridge may leave the counts out (the record keeps them optional).
  const { generatedCount, totalCount }: Partial<JobProgress> = progress;
  const generated = formatCount(generatedCount ?? 0);
  const total = totalCount === undefined ? "?" : formatCount(totalCount);
  return (
    <section
      aria-label="Current job"
      data-testid="run-output-job"
      className="rounded-data border border-shell-border p-3"
    >
      <div className="flex items-center gap-2 text-desktop-sm">
        <StatusIcon status={progress.status} />
        <span className="font-mono text-text-primary">
          {jobId === null ? "Job" : `Job ${jobId}`}
        </span>
        <span className="text-desktop-xs font-semibold text-text-secondary">
          {progress.status.toUpperCase()}
        </span>
        {progress.startedAt !== undefined && (
          <span className="ml-auto text-desktop-xs text-text-tertiary">
            {`started ${formatRunTime(progress.startedAt)}`}
          </span>
        )}
      </div>
      <ProgressBar
        className="mt-2"
        value={progress.progressPercent}
        label={`${generated} of ${total} ${nounFor(totalCount ?? 0, "record")}`}
      />
      {progress.error && (
        <p role="alert" className="mt-2 text-desktop-xs text-status-error">
          {progress.error}
        </p>
      )}
    </section>
  );
}

function RecentRuns({ entries }: { entries: readonly GenerationHistoryEntry[] }) {
  return (
    <section aria-label="Recent runs" data-testid="run-output-history">
      <h3 className="text-desktop-xs font-semibold text-text-secondary">Recent runs</h3>
      <ul className="mt-1 flex flex-col gap-1">
        {entries.slice(0, RECENT_RUNS_SHOWN).map((entry) => (
          <li key={entry.id} className="flex items-center gap-3 text-desktop-xs">
            <span className="font-mono text-text-tertiary">{formatRunTime(entry.timestamp)}</span>
            <span className="text-text-primary">
              {`${countOf(entry.count, "record")} · ${entry.format}`}
            </span>
            <span className="text-text-secondary">{entry.location}</span>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** The dock's "Run Output" tab: the current job's progress, kept current, and the latest runs. */
export function RunOutputPanel() {
  const jobId = useCorvaneStore((s) => s.activeJobId);
  const progress = useCorvaneStore((s) => s.jobProgress);
  const history = useCorvaneStore((s) => s.generationHistory);
  useFollowActiveJob(progress !== null && !isTerminal(progress.status));
  if (progress === null && history.length === 0) {
    return <EmptyState title="No runs yet" description={EMPTY_DESCRIPTION} />;
  }
  return (
    <div className="flex flex-col gap-3 p-3">
      {progress !== null && <JobCard jobId={jobId} progress={progress} />}
      {history.length > 0 && <RecentRuns entries={history} />}
    </div>
  );
}
