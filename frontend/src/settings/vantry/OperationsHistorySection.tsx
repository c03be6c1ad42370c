import type { OperationsHistorySectionProps } from "./types.ts";

// Placeholder until the section lands.
export function OperationsHistorySection(_props: OperationsHistorySectionProps) {
  return <section id="vantry-operations" />;
}
