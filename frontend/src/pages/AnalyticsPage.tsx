export function AnalyticsPage() {
  return (
    <div>
      <h1>Analytics</h1>
    </div>
  );
}
