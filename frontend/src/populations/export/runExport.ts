// One export of the active job: download, save, record. Never throws.
// A UUID version 4, also where the page has no crypto.randomUUID (no secure context).
import { newInstallId as newUuid } from "../../host/installId.ts";
import { saveTextFiles } from "../../host/download.ts";
import { recordCorvaneCohortExport } from "../../settings/valueHistory/corvaneValueHistory.ts";
import { failureText } from "../answerText.ts";
import { downloadPopulation, type BridgeResult } from "../api.ts";
import { useCorvaneStore } from "../store.ts";
import type { PopulationFiles } from "../types.ts";
import { filesToSave, historyEntry, type ExportSubject } from "./exportPopulation.ts";

export const NO_JOB_TEXT = "No generated population to export. Generate one first.";
export const EXPORT_FAILED_TEXT = "Export failed.";
export const NO_FILES_TEXT = "Export returned no files.";
const UNREACHABLE_TEXT = "Cannot reach Bridge API.";
const FILE_TYPE = "text/plain;charset=utf-8";

export type ExportOutcome = { ok: true } | { ok: false; message: string };

export interface ExportRequest extends Omit<ExportSubject, "jobId"> {
  jobId: string | null;
}

export async function runExport(request: ExportRequest): Promise<ExportOutcome> {
  const { jobId, format } = request;
  if (jobId === null || jobId === "") return { ok: false, message: NO_JOB_TEXT };
  let result: BridgeResult<PopulationFiles>;
  try {
    result = await downloadPopulation(jobId, format);
  } catch {
    return { ok: false, message: UNREACHABLE_TEXT };
  }
  if (!result.success || !result.data) {
    return { ok: false, message: failureText(result, EXPORT_FAILED_TEXT, UNREACHABLE_TEXT) };
  }
  const files = filesToSave(jobId, format, result.data.files);
  if (files.length === 0) return { ok: false, message: NO_FILES_TEXT };
  // Every file is handed over even when one cannot be; the export then counts as failed.
  if (!(await saveTextFiles(files, FILE_TYPE))) return { ok: false, message: EXPORT_FAILED_TEXT };
  const entry = historyEntry({ ...request, jobId }, newUuid(), new Date());
  useCorvaneStore.getState().addToHistory(entry);
  try {
    recordCorvaneCohortExport(format);
  } catch {
    // The files are saved and listed; a value record that fails does not undo that.
  }
  return { ok: true };
}
