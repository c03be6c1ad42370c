import type { FkIntegrityCheck } from "../population/types.ts";
import { seedDryRunSignal, setSeedDryRun } from "./signals.ts";

// Signals the seed views give the copilot's ambient suggestions.

/** After a successful seed dry run. */
export function reportSeedDryRun(
  jobId: string | null,
  fkIntegrity: readonly FkIntegrityCheck[],
): void {
  setSeedDryRun(seedDryRunSignal(jobId, fkIntegrity, Date.now()));
}

/** After a successful seed. */
export function clearSeedDryRunSignal(): void {
  setSeedDryRun(null);
}
