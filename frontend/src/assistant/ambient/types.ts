import type { JobStatus } from "../../shared/population/types.ts";
import type { SeedDryRunSignal } from "../../shared/ambient/signals.ts";
import type { VantryPosture } from "../types.ts";

export type Severity = "info" | "attention" | "urgent";
export type Boundary = "app-start" | "route-change" | "drawer-open" | "operation-terminal";
export type SuggestionLevel = "silent" | "quiet" | "standard";

export type SuggestionCta =
  | { kind: "seed"; label: string; prompt: string; mode: VantryPosture }
  | { kind: "navigate"; label: string; route: string };

export interface Citation {
  source: string;
  detail: string;
}

/** What a rule submits. */
export interface Finding {
  ruleId: string;
  tierCeiling: 0 | 1;
  severity: Severity;
  evidenceKeys: string[];
  text: string;
  citation: Citation;
  cta: SuggestionCta;
}

/** A shown suggestion; `id` and `fingerprint` are the same. */
export interface Suggestion {
  id: string;
  fingerprint: string;
  ruleId: string;
  tier: 0 | 1;
  severity: Severity;
  text: string;
  citation: Citation;
  cta: SuggestionCta;
}

export interface SuggestionBudget {
  dayKey: string;
  tier1RemainingSession: number;
  tier1RemainingDay: number;
  tier1LastRaisedAt: number | null;
}

export interface RuleRecord {
  state: "active" | "suppressed";
  recentDismissals: number[];
  until?: number;
  reason?: "auto" | "user";
}

export interface AmbientSnapshot {
  route: string;
  jobProgress: { id: string; status: JobStatus; validationErrorCount?: number } | null;
  generationHistory: readonly { jobId: string; schemaName?: string }[];
  activeSchemaName: string | null;
  seedDryRun: SeedDryRunSignal | null;
}

export type InterruptionState = "pre-first-op" | "onboarding" | "streaming" | "bridge-offline";
