import { useParams } from "react-router";

export function AnalyticsDetailPage() {
  const { id = "" } = useParams<"id">();
  return (
    <div>
      <h1>Analytics</h1>
      <p>
        Job <span data-testid="analytics-job-id">{id}</span>
      </p>
    </div>
  );
}
