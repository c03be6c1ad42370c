import type { FkIntegrityCheck } from "../populations/types.ts";

// Signals for the copilot's ambient suggestions; they note nothing until the suggestions
// engine is there.

/** After a successful seed dry run. */
export function reportSeedDryRun(
  _jobId: string | null,
  _fkIntegrity: readonly FkIntegrityCheck[],
): void {}

/** After a successful seed. */
export function clearSeedDryRunSignal(): void {}
