import type { GovernanceSummaryProps } from "./types.ts";

// Placeholder until the section lands.
export function GovernanceSummary(_props: GovernanceSummaryProps) {
  return <section id="vantry-governance" />;
}
