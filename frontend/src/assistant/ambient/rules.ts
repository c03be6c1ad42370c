import { countOf } from "../../kit/numbers.ts";
import { isTerminal } from "../../shared/population/types.ts";
import { fnv1a32 } from "../fnv1a.ts";
import type { AmbientSnapshot, Boundary, Finding, Severity } from "./types.ts";

interface AmbientRule {
  id: string;
  severity: Severity;
  boundaries: readonly Boundary[];
  tierCeiling: 0 | 1;
  /** The finding without the rule's own fields, or null when nothing was observed. */
  trigger: (
    snapshot: AmbientSnapshot,
  ) => Omit<Finding, "ruleId" | "severity" | "tierCeiling"> | null;
}

function jobEnded({ route, jobProgress }: AmbientSnapshot) {
  if (route === "/generate" || jobProgress === null || !isTerminal(jobProgress.status)) return null;
  const { id } = jobProgress;
  const errors = jobProgress.validationErrorCount ?? 0;
  const failed = jobProgress.status === "failed";
  if (!failed && errors <= 0) return null;
  return {
    evidenceKeys: [`job:${id}`],
    text: failed
      ? `Job ${id} failed — explain what went wrong?`
      : `Job ${id} finished with ${countOf(errors, "validation error")} — explain what failed?`,
    citation: { source: "corvaneStore.jobProgress", detail: `job ${id}` },
    cta: {
      kind: "seed" as const,
      label: "Explain",
      mode: "explain" as const,
      prompt: failed
        ? `Explain why Corvane job ${id} failed.`
        : `Explain the ${countOf(errors, "validation error")} in Corvane job ${id}.`,
    },
  };
}

function dryRunViolations({ route, seedDryRun }: AmbientSnapshot) {
  if (route === "/seed" || seedDryRun === null) return null;
  const n = seedDryRun.violationCount;
  if (seedDryRun.passed || n <= 0) return null;
  return {
    evidenceKeys: [seedDryRun.evidenceId],
    text: `The seed dry-run found ${countOf(n, "FK violation")} — review before seeding.`,
    citation: { source: "seed dry-run", detail: countOf(n, "violation") },
    cta: { kind: "navigate" as const, label: "Review", route: "/seed" },
  };
}

function schemaMoved({ activeSchemaName, generationHistory }: AmbientSnapshot) {
  const last = generationHistory[0];
  const old = last?.schemaName;
  if (!activeSchemaName || last === undefined || !old || old === activeSchemaName) return null;
  return {
    evidenceKeys: [`schema:${old}->${activeSchemaName}`, `job:${last.jobId}`],
    text:
      `Your last population targets ${old}; ` +
      `the active schema is now ${activeSchemaName} — regenerate?`,
    citation: { source: "corvaneStore.generationHistory", detail: old },
    cta: { kind: "navigate" as const, label: "Regenerate", route: "/generate" },
  };
}

export const CORVANE_AMBIENT_RULES: readonly AmbientRule[] = [
  {
    id: "WATCH-F02",
    severity: "attention",
    boundaries: ["route-change"],
    tierCeiling: 1,
    trigger: jobEnded,
  },
  {
    id: "WATCH-F03",
    severity: "attention",
    boundaries: ["route-change"],
    tierCeiling: 1,
    trigger: dryRunViolations,
  },
  {
    id: "WATCH-F04",
    severity: "info",
    boundaries: ["route-change", "drawer-open"],
    tierCeiling: 0,
    trigger: schemaMoved,
  },
];

export const CORVANE_RULE_LABELS: Record<string, string> = {
  "WATCH-F02": "Generation job failed or finished with errors",
  "WATCH-F03": "Seed dry-run found FK violations",
  "WATCH-F04": "Unseeded population from a prior schema",
};

/** The rules' findings at a boundary, in rule order. */
export function findingsAt(boundary: Boundary, snapshot: AmbientSnapshot): Finding[] {
  const findings: Finding[] = [];
  for (const rule of CORVANE_AMBIENT_RULES) {
    if (!rule.boundaries.includes(boundary)) continue;
    const found = rule.trigger(snapshot);
    if (found === null) continue;
    findings.push({
      ...found,
      ruleId: rule.id,
      severity: rule.severity,
      tierCeiling: rule.tierCeiling,
    });
  }
  return findings;
}

export function fingerprint(ruleId: string, evidenceKeys: readonly string[]): string {
  return fnv1a32([ruleId, ...evidenceKeys].join("\u0000"));
}
