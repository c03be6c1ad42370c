// Saves a value as a JSON file through the shell's download path.
import { SAVE_FAILED_TEXT, saveFiles, type SaveOutcome } from "./download.ts";

/** Writes `value` as JSON indented by two spaces to `fileName`; a failure without a document. */
export async function downloadJsonArtifact(fileName: string, value: unknown): Promise<SaveOutcome> {
  if (typeof document === "undefined") return { ok: false, message: SAVE_FAILED_TEXT };
  let text: string | undefined;
  try {
    text = JSON.stringify(value, null, 2);
  } catch {
    text = undefined;
  }
  if (text === undefined) return { ok: false, message: SAVE_FAILED_TEXT };
  return saveFiles([{ name: fileName, blob: new Blob([text], { type: "application/json" }) }]);
}
