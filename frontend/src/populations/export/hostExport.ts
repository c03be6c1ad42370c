// The export through the host: it fetches the Bridge's answer and writes the files into the
// download folder itself, so the engine never carries their text. Never throws.
import { invalidateBridgeBase } from "../../bridge/base.ts";
import { NETWORK_ERROR } from "../../bridge/envelope.ts";
import type { SaveOutcome } from "../../host/download.ts";
import { shellInvoke } from "../../host/invoke.ts";
import { NETWORK_ERROR_TEXT, type BridgeResult } from "../api.ts";
import { isJsonObject, populationReading } from "../bridgeAnswer.ts";
import type { PopulationBlobs } from "./populationFiles.ts";

export const SAVE_EXPORT_COMMAND = "save_bridge_export";

/** The host saved the files (or failed to), or the Bridge's answer brought none to save. */
export type HostExport = { saved: SaveOutcome } | { result: BridgeResult<PopulationBlobs> };

type HostAnswer =
  | { outcome: "saved" }
  | { outcome: "failed"; message: string }
  | { outcome: "unreachable"; refused: boolean }
  | { outcome: "answer"; status: number; body: unknown };

function isHostAnswer(value: unknown): value is HostAnswer {
  if (!isJsonObject(value)) return false;
  switch (value.outcome) {
    case "saved":
      return true;
    case "failed":
      return typeof value.message === "string";
    case "unreachable":
      return typeof value.refused === "boolean";
    case "answer":
      return typeof value.status === "number" && "body" in value;
    default:
      return false;
  }
}

/** The envelope as the page reads it from the Bridge; the host left the files out. */
function envelopeOf(status: number, body: unknown): BridgeResult<PopulationBlobs> {
  const reading = populationReading<unknown>(() => ({ success: false }));
  const result = body === null ? reading.notJson(status) : reading.check(body, status);
  const { data, ...envelope } = result;
  const files: BridgeResult<PopulationBlobs> = envelope;
  if (isJsonObject(data)) files.data = { files: [] };
  return files;
}

/**
 * Asks the host to save the job's files, a single one as `singleFileName`. Null where the host
 * cannot (no desktop shell, or an answer it leaves to the page), so the page downloads them.
 */
export async function saveThroughHost(
  jobId: string,
  format: string,
  singleFileName: string,
): Promise<HostExport | null> {
  const answer = await shellInvoke(SAVE_EXPORT_COMMAND, {
    jobId,
    format,
    fileName: singleFileName,
  });
  if (!isHostAnswer(answer)) return null;
  switch (answer.outcome) {
    case "saved":
      return { saved: { ok: true } };
    case "failed":
      return { saved: { ok: false, message: answer.message } };
    case "unreachable":
      if (answer.refused) invalidateBridgeBase();
      return {
        result: { success: false, error: { code: NETWORK_ERROR, message: NETWORK_ERROR_TEXT } },
      };
    case "answer":
      return { result: envelopeOf(answer.status, answer.body) };
  }
}
