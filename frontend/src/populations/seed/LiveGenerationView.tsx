import { useEffect, useState } from "react";

import { KpiStrip, type KpiTile } from "../../kit/index.ts";
import { formatCount } from "../format.ts";
import { useFollowActiveJob } from "../generate/useFollowActiveJob.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { isTerminal, type JobProgress } from "../../shared/population/types.ts";
import { addSample, formatThroughput, remainingText, type ProgressSample } from "./throughput.ts";

function liveTiles(progress: JobProgress, samples: readonly ProgressSample[]): KpiTile[] {
  const generated = progress.generatedCount ?? 0;
  const total = progress.totalCount ?? 0;
  const errors = progress.validationErrorCount ?? 0;
  return [
    {
      id: "records",
      label: "Records generated",
      value: formatCount(generated),
      hint: total > 0 ? `of ${formatCount(total)}` : "live",
      tone: "neutral",
    },
    {
      id: "errors",
      label: "Validation errors",
      value: formatCount(errors),
      hint: errors === 0 ? "clean" : "flagged",
      tone: errors === 0 ? "success" : "danger",
    },
    {
      id: "rate",
      label: "Throughput",
      value: formatThroughput(samples),
      hint: "rolling 10s",
      tone: "info",
    },
    {
      id: "eta",
      label: "Est. remaining",
      value: remainingText(samples, total, generated),
      hint: progress.status,
      tone: "neutral",
    },
  ];
}

/** The running generation's figures, from the job progress the store holds and keeps current. */
export function LiveGenerationView() {
  const progress = useCorvaneStore((s) => s.jobProgress);
  const [samples, setSamples] = useState<readonly ProgressSample[]>([]);
  const present = progress !== null;
  const count = progress?.generatedCount ?? 0;
  const running = present && !isTerminal(progress.status);
  useFollowActiveJob(running);

  useEffect(() => {
    if (!present) {
      setSamples([]);
      return;
    }
    setSamples((current) => addSample(current, count, Date.now()));
  }, [present, count]);

  if (!running) return null;
  return (
    <section aria-label="Live generation">
      <KpiStrip tiles={liveTiles(progress, samples)} columns={4} />
    </section>
  );
}
