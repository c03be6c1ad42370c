import { Button } from "../../kit/Button.tsx";
import { Card, CardContent } from "../../kit/Card.tsx";
import { formatCount } from "../../kit/numbers.ts";
import type { JobProgress } from "../../shared/population/types.ts";

export function recoveryText(job: JobProgress): string {
  const progress =
    job.totalCount !== undefined && job.totalCount > 0
      ? ` (${formatCount(job.generatedCount ?? 0)} of ${formatCount(job.totalCount)} generated)`
      : "";
  return (
    `A population job from a previous session was still running${progress} when the app ` +
    "closed."
  );
}

export interface RecoveryCardProps {
  job: JobProgress;
  onResume: () => void;
  onStartFresh: () => void;
}

/** Offers to follow a job an earlier session left running, or to forget it. */
export function RecoveryCard({ job, onResume, onStartFresh }: RecoveryCardProps) {
  return (
    <Card>
      <CardContent className="flex flex-col gap-desktop-sm pt-5">
        <p className="text-desktop-sm text-text-primary">{recoveryText(job)}</p>
        <div className="flex gap-desktop-sm">
          <Button onClick={onResume}>Resume job</Button>
          <Button variant="secondary" onClick={onStartFresh}>
            Start fresh
          </Button>
        </div>
      </CardContent>
    </Card>
  );
}
