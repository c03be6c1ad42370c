// One export of the active job: download, save, record. Never throws.
// A UUID version 4, also where the page has no crypto.randomUUID (no secure context).
import { newInstallId as newUuid } from "../../host/installId.ts";
import { saveFiles, type SaveOutcome } from "../../host/download.ts";
import { recordCorvaneCohortExport } from "../../shared/valueHistory/corvaneValueHistory.ts";
import { failureText } from "../answerText.ts";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { fetchPopulationFiles } from "./fetchPopulationFiles.ts";
import {
  filesToSave,
  historyEntry,
  singleFileName,
  type ExportSubject,
} from "./exportPopulation.ts";
import { saveThroughHost } from "./hostExport.ts";

export const NO_JOB_TEXT = "No generated population to export. Generate one first.";
export const EXPORT_FAILED_TEXT = "Export failed.";
export const NO_FILES_TEXT = "Export returned no files.";
const UNREACHABLE_TEXT = "Cannot reach Bridge API.";

export type ExportOutcome = { ok: true } | { ok: false; message: string };

export interface ExportRequest extends Omit<ExportSubject, "jobId"> {
  jobId: string | null;
}

/** The job's files saved by the host, else downloaded by the page and saved through the engine. */
async function saveJobFiles(jobId: string, format: ExportRequest["format"]): Promise<SaveOutcome> {
  const viaHost = await saveThroughHost(jobId, format, singleFileName(jobId, format));
  if (viaHost !== null && "saved" in viaHost) return viaHost.saved;
  const result = viaHost?.result ?? (await fetchPopulationFiles(jobId, format));
  if (!result.success || !result.data) {
    return { ok: false, message: failureText(result, EXPORT_FAILED_TEXT, UNREACHABLE_TEXT) };
  }
  const files = filesToSave(jobId, format, result.data.files);
  if (files.length === 0) return { ok: false, message: NO_FILES_TEXT };
  // Done only once the host has every file in the download folder.
  return saveFiles(files);
}

export async function runExport(request: ExportRequest): Promise<ExportOutcome> {
  const { jobId, format } = request;
  if (jobId === null || jobId === "") return { ok: false, message: NO_JOB_TEXT };
  const saved = await saveJobFiles(jobId, format);
  if (!saved.ok) return saved;
  const entry = historyEntry({ ...request, jobId }, newUuid(), new Date());
  useCorvaneStore.getState().addToHistory(entry);
  try {
    recordCorvaneCohortExport(format);
  } catch {
    // The files are saved and listed; a value record that fails does not undo that.
  }
  return { ok: true };
}
