// The active job's files for an export, fetched and unpacked in a worker so that the page's
// thread neither holds nor parses their text. Never throws.
import { invalidateBridgeBase, resolveBridgeBase } from "../../bridge/base.ts";
import { NETWORK_ERROR } from "../../bridge/envelope.ts";
import { CALL_LIMITS, NETWORK_ERROR_TEXT, type BridgeResult } from "../api.ts";
import { downloadPath } from "../bridgeAnswer.ts";
import type { FilesRequest } from "./exportWorker.ts";
import { readPopulationFiles, type FilesAnswer, type PopulationBlobs } from "./populationFiles.ts";

/** The answer from a worker; from the page itself where no worker can be started. */
function readInWorker(request: FilesRequest): Promise<FilesAnswer> {
  let worker: Worker;
  try {
    worker = new Worker(new URL("./exportWorker.ts", import.meta.url), { type: "module" });
  } catch {
    return readPopulationFiles(request.url, request.limitMs);
  }
  return new Promise<FilesAnswer>((resolve) => {
    worker.onmessage = (event: MessageEvent<FilesAnswer>) => resolve(event.data);
    worker.onerror = () => resolve(readPopulationFiles(request.url, request.limitMs));
    worker.postMessage(request);
  }).finally(() => worker.terminate());
}

export async function fetchPopulationFiles(
  jobId: string,
  format: string,
): Promise<BridgeResult<PopulationBlobs>> {
  let answer: FilesAnswer;
  try {
    const url = (await resolveBridgeBase()) + downloadPath(jobId, format);
    const request = { url, limitMs: CALL_LIMITS.bulk };
    answer =
      typeof Worker === "function"
        ? await readInWorker(request)
        : await readPopulationFiles(request.url, request.limitMs);
  } catch {
    answer = { unreachable: true, refused: false };
  }
  if ("result" in answer) return answer.result;
  if (answer.refused) invalidateBridgeBase();
  return { success: false, error: { code: NETWORK_ERROR, message: NETWORK_ERROR_TEXT } };
}
