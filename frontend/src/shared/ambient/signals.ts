import { create } from "zustand";
import type { FkIntegrityCheck } from "../population/types.ts";

// What the ambient rules know of the last seed dry run and of the Bridge. Memory only.

export interface SeedDryRunSignal {
  evidenceId: string;
  jobId: string | null;
  violationCount: number;
  passed: boolean;
}

interface AmbientSignals {
  seedDryRun: SeedDryRunSignal | null;
  bridgeOffline: boolean;
}

export const useAmbientSignals = create<AmbientSignals>()(() => ({
  seedDryRun: null,
  bridgeOffline: false,
}));

export function seedDryRunSignal(
  jobId: string | null,
  checks: readonly FkIntegrityCheck[],
  now: number,
): SeedDryRunSignal {
  const failedChecks = checks.filter((check) => !check.passed);
  return {
    evidenceId: `dryrun:${jobId ?? "unknown"}:${now}`,
    jobId,
    violationCount: failedChecks.reduce((sum, check) => sum + check.violationCount, 0),
    passed: failedChecks.length === 0,
  };
}

export function setSeedDryRun(signal: SeedDryRunSignal | null): void {
  useAmbientSignals.setState({ seedDryRun: signal });
}

export function setBridgeOffline(bridgeOffline: boolean): void {
  useAmbientSignals.setState({ bridgeOffline });
}
