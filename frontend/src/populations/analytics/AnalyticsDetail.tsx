import { useEffect, useState, type ComponentType } from "react";
import { Card } from "../../kit/Card.tsx";
import { SkeletonChart } from "../../kit/Skeleton.tsx";
import { Spinner } from "../../kit/Spinner.tsx";
import { failureText } from "../answerText.ts";
import { getAnalytics } from "../api.ts";
import { formatCount } from "../format.ts";
import { TitledCard } from "../TitledCard.tsx";
import type { PopulationAnalytics } from "../../shared/population/types.ts";
import { ColumnChart, HorizontalBarChart, PieDistribution } from "./charts.tsx";
import { toChartData, type ChartDatum } from "./distribution.ts";

const NOT_AVAILABLE = "Analytics not available for this job.";
const HEADING = "text-desktop-lg font-semibold text-text-primary";

export interface CorvaneAnalyticsClientProps {
  jobId: string;
}

interface Loaded {
  analytics: PopulationAnalytics | null;
  error: string | null;
}

type DistributionKey =
  "ageGroupDistribution" | "sexDistribution" | "raceDistribution" | "topDiagnoses";

/** The distribution cards, in the order they are shown. */
const CHARTS: readonly {
  title: string;
  key: DistributionKey;
  Chart: ComponentType<{ data: ChartDatum[] }>;
}[] = [
  { title: "Age Group Distribution", key: "ageGroupDistribution", Chart: ColumnChart },
  { title: "Sex Distribution", key: "sexDistribution", Chart: PieDistribution },
  { title: "Race/Ethnicity Distribution", key: "raceDistribution", Chart: PieDistribution },
  { title: "Top Diagnoses", key: "topDiagnoses", Chart: HorizontalBarChart },
];

/** One job's analytics from the Bridge: its totals and four distributions. */
export function CorvaneAnalyticsClient({ jobId }: CorvaneAnalyticsClientProps) {
  const [loading, setLoading] = useState(jobId !== "");
  const [loaded, setLoaded] = useState<Loaded>({ analytics: null, error: null });

  useEffect(() => {
    if (jobId === "") return;
    let current = true;
    setLoading(true);
    setLoaded({ analytics: null, error: null });
    void getAnalytics(jobId)
      .then((result) => {
        if (!current) return;
        if (result.success && result.data) {
          setLoaded({ analytics: result.data, error: null });
        } else {
          // A failed call (no JSON answer) shows the not-available text.
          setLoaded({
            analytics: null,
            error: failureText(result, "Failed to load analytics", NOT_AVAILABLE),
          });
        }
      })
      .catch(() => {
        if (current) setLoaded({ analytics: null, error: null });
      })
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [jobId]);

  if (loading) {
    return (
      <div className="flex flex-col gap-desktop-md p-desktop-md">
        <h2 className={`flex items-center gap-2 ${HEADING}`}>
          <Spinner />
          Loading Analytics...
        </h2>
        <div className="grid grid-cols-3 gap-desktop-sm">
          <SkeletonChart />
          <SkeletonChart />
          <SkeletonChart />
        </div>
      </div>
    );
  }

  const { analytics, error } = loaded;
  if (error !== null || analytics === null) {
    return (
      <p className="p-desktop-md text-desktop-sm text-status-error">{error ?? NOT_AVAILABLE}</p>
    );
  }

  return (
    <div className="flex flex-col gap-desktop-md p-desktop-md">
      <h2 className={HEADING}>Population Analytics</h2>
      <div className="grid grid-cols-3 gap-desktop-sm">
        <TotalCard value={analytics.totalPatients} caption="Patients" />
        <TotalCard value={analytics.totalDiagnoses} caption="Diagnoses" />
        <TotalCard value={analytics.totalLabResults} caption="Lab Results" />
      </div>
      {CHARTS.map(({ title, key, Chart }) => (
        <TitledCard key={key} data-testid="analytics-chart" title={title}>
          <Chart data={toChartData(analytics[key])} />
        </TitledCard>
      ))}
    </div>
  );
}

function TotalCard({ value, caption }: { value: number; caption: string }) {
  return (
    <Card data-testid="analytics-total" className="flex flex-col gap-1 p-5">
      <span className="text-2xl font-semibold tabular-nums text-text-primary">
        {formatCount(value)}
      </span>
      <span className="text-desktop-sm text-text-secondary">{caption}</span>
    </Card>
  );
}
