import { CircleCheck, CircleSlash, CircleX } from "lucide-react";
import { useNavigate } from "react-router";
import { analyticsPath, PATHS } from "../../shared/paths.ts";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardHeader, CardTitle } from "../../kit/Card.tsx";
import { ProgressBar } from "../../kit/ProgressBar.tsx";
import { nounFor } from "../../kit/numbers.ts";
import { Spinner } from "../../kit/Spinner.tsx";
import { formatCount, formatLocalTime } from "../format.ts";
import { isTerminal } from "../../shared/population/types.ts";
import { ERROR_BOX } from "./styles.ts";
import { useJobProgress } from "./useJobProgress.ts";

/** A count with thousands grouping, `unknown` when the Bridge sent none. */
function countText(count: number | undefined, unknown: string): string {
  return typeof count === "number" ? formatCount(count) : unknown;
}

function titleOf(status: string | undefined): string {
  if (status === "complete") return "Generation Complete";
  if (status === "failed") return "Generation Failed";
  if (status === "cancelled") return "Generation Cancelled";
  return "Generation In Progress";
}

function StatusIcon({ status }: { status: string | undefined }) {
  if (status === "complete") return <CircleCheck aria-hidden className="text-status-success" />;
  if (status === "failed") return <CircleX aria-hidden className="text-status-error" />;
  if (status === "cancelled") return <CircleSlash aria-hidden className="text-text-secondary" />;
  return <Spinner size="lg" className="text-text-secondary" />;
}

/** The active job's progress, followed until it ends or the user cancels. */
export function ProgressView({ jobId }: { jobId: string }) {
  const { job, errors, polling, cancel } = useJobProgress(jobId);
  const navigate = useNavigate();
  const status = job?.status;
  const terminal = status !== undefined && isTerminal(status);
  const percent = Math.round(job?.progressPercent ?? 0);
  const generated = countText(job?.generatedCount, "0");
  const total = countText(job?.totalCount, "?");

  return (
    <Card>
      <CardHeader>
        <CardTitle className="flex items-center gap-2 [&_svg]:size-5">
          <StatusIcon status={status} />
          {titleOf(status)}
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-desktop-sm">
        <div className="flex items-center justify-between text-desktop-sm text-text-secondary">
          <span>{`${generated} / ${total} ${nounFor(job?.totalCount ?? 0, "record")}`}</span>
          <span className="tabular-nums">{`${percent}%`}</span>
        </div>
        <ProgressBar value={percent} variant={status === "failed" ? "error" : "default"} />
        {!terminal && job?.startedAt && (
          <p className="text-desktop-xs text-text-secondary">
            {`Started ${formatLocalTime(job.startedAt)}`}
          </p>
        )}
        {status === "complete" && job?.completedAt && (
          <p className="text-desktop-xs text-text-secondary">
            {`Completed at ${formatLocalTime(job.completedAt)}`}
          </p>
        )}
        {errors.length > 0 && (
          <div className={ERROR_BOX} role="alert">
            <p className="font-semibold">Errors</p>
            {errors.map((error, index) => (
              <p key={index}>{error}</p>
            ))}
          </div>
        )}
        <div className="flex flex-wrap gap-desktop-sm">
          {!terminal && polling && (
            <Button variant="secondary" onClick={cancel}>
              Cancel
            </Button>
          )}
          {status === "complete" && (
            <>
              <Button onClick={() => void navigate(PATHS.seed)}>Seed this population</Button>
              <Button variant="secondary" onClick={() => void navigate(analyticsPath(jobId))}>
                View Analytics
              </Button>
            </>
          )}
        </div>
      </CardContent>
    </Card>
  );
}
