// The pure steps of an export: which files are saved under which names, and the history entry.
import type { GenerationHistoryEntry } from "../../shared/population/store.ts";
import type { PopulationFormat } from "../../shared/population/types.ts";
import { exportFormat } from "./exportFormats.ts";

/**
 * The answer's files as saved: a single file under "corvane-population-{jobId}.{extension}"
 * whatever its name; several under their own names, in the answer's order.
 */
export function filesToSave<T extends { name: string }>(
  jobId: string,
  format: PopulationFormat,
  files: readonly T[],
): T[] {
  if (files.length !== 1) return [...files];
  return [{ ...files[0], name: singleFileName(jobId, format) }];
}

/** The name of an answer's only file. */
export function singleFileName(jobId: string, format: PopulationFormat): string {
  return `corvane-population-${jobId}.${exportFormat(format).extension}`;
}

/** What the export view knows of the exported population. */
export interface ExportSubject {
  jobId: string;
  format: PopulationFormat;
  /** The summary's Patients figure. */
  count: number;
  /** The geographic focus, "" for national. */
  location: string;
  schemaName: string | null;
}

export function historyEntry(
  subject: ExportSubject,
  id: string,
  now: Date,
): GenerationHistoryEntry {
  return {
    id,
    count: subject.count,
    format: subject.format,
    location: subject.location,
    timestamp: now.toISOString(),
    jobId: subject.jobId,
    schemaName: subject.schemaName ?? undefined,
  };
}
