// The pure steps of an export: which files are saved under which names, and the history entry.
import type { GenerationHistoryEntry } from "../store.ts";
import type { PopulationFormat } from "../types.ts";
import { exportFormat } from "./exportFormats.ts";

export interface FileToSave {
  name: string;
  text: string;
}

/**
 * The answer's files as saved: a single file under "corvane-population-{jobId}.{extension}"
 * whatever its name; several under their own names, in the answer's order.
 */
export function filesToSave(
  jobId: string,
  format: PopulationFormat,
  files: Record<string, string> | null | undefined,
): FileToSave[] {
  const entries =
    typeof files === "object" && files !== null && !Array.isArray(files)
      ? Object.entries(files)
      : [];
  if (entries.length === 1) {
    const name = `corvane-population-${jobId}.${exportFormat(format).extension}`;
    return [{ name, text: entries[0][1] }];
  }
  return entries.map(([name, text]) => ({ name, text }));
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
