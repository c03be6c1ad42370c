import { ChartColumn } from "lucide-react";
import { useParams } from "react-router";
import { Ribbon } from "../kit/Ribbon.tsx";
import { CorvaneAnalyticsClient } from "../populations/analytics/AnalyticsDetail.tsx";

export function AnalyticsDetailPage() {
  const { id = "" } = useParams<"id">();
  return (
    <div className="flex h-full min-h-0 flex-col">
      <Ribbon
        icon={<ChartColumn />}
        title="Analytics"
        subtitle={
          <>
            Job <span data-testid="analytics-job-id">{id}</span>
          </>
        }
      />
      <div className="min-h-0 flex-1 overflow-y-auto">
        <CorvaneAnalyticsClient jobId={id} />
      </div>
    </div>
  );
}
