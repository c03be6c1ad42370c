// The export through the host: it fetches the Bridge's answer and writes the files into the
// download folder itself, so the engine never carries their text. Never throws.
import { invalidateBridgeBase } from "../../bridge/base.ts";
import { NETWORK_ERROR } from "../../bridge/envelope.ts";
import { BRIDGE_LIMITS } from "../../bridge/limits.ts";
import type { SaveOutcome } from "../../host/download.ts";
import { shellInvoke } from "../../host/invoke.ts";
import { NETWORK_ERROR_TEXT, type BridgeResult } from "../api.ts";
import { isJsonObject, populationReading } from "../bridgeAnswer.ts";
import type { PopulationBlobs } from "./populationFiles.ts";

export const SAVE_EXPORT_COMMAND = "save_bridge_export";

/**
 * How long the page waits for the host's answer: the bulk calls' limit, which the host keeps
 * too, and a moment for its answer at that limit to come through.
 */
export const HOST_EXPORT_LIMIT_MS = BRIDGE_LIMITS.population.bulk + 10_000;

const UNANSWERED = Symbol("unanswered");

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

/** The host's answer, or UNANSWERED once the limit has passed without one. */
async function askHost(args: Record<string, string>): Promise<unknown> {
  let limit: ReturnType<typeof setTimeout> | undefined;
  const unanswered = new Promise<typeof UNANSWERED>((resolve) => {
    limit = setTimeout(() => resolve(UNANSWERED), HOST_EXPORT_LIMIT_MS);
  });
  try {
    return await Promise.race([shellInvoke(SAVE_EXPORT_COMMAND, args), unanswered]);
  } finally {
    clearTimeout(limit);
  }
}

function unreachable(): HostExport {
  return {
    result: { success: false, error: { code: NETWORK_ERROR, message: NETWORK_ERROR_TEXT } },
  };
}

/**
 * Asks the host to save the job's files, a single one as `singleFileName`. Null where the host
 * cannot (no desktop shell, or an answer it leaves to the page), so the page downloads them.
 * A host that has not answered within its limit fails as an unreachable Bridge does.
 */
export async function saveThroughHost(
  jobId: string,
  format: string,
  singleFileName: string,
): Promise<HostExport | null> {
  const answer = await askHost({ jobId, format, fileName: singleFileName });
  if (answer === UNANSWERED) return unreachable();
  if (!isHostAnswer(answer)) return null;
  switch (answer.outcome) {
    case "saved":
      return { saved: { ok: true } };
    case "failed":
      return { saved: { ok: false, message: answer.message } };
    case "unreachable":
      if (answer.refused) invalidateBridgeBase();
      return unreachable();
    case "answer":
      return { result: envelopeOf(answer.status, answer.body) };
  }
}
