import { ChartColumn } from "lucide-react";
import { Ribbon } from "../kit/Ribbon.tsx";
import { AnalyticsList } from "../populations/analytics/AnalyticsList.tsx";

export function AnalyticsPage() {
  return (
    <div className="flex h-full min-h-0 flex-col">
      <Ribbon
        icon={<ChartColumn />}
        title="Analytics"
        subtitle="Population-level distributions for completed generation runs."
      />
      <div className="min-h-0 flex-1 overflow-y-auto p-desktop-md">
        <AnalyticsList />
      </div>
    </div>
  );
}
