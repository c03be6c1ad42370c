// Reads a population download of the Bridge and turns its files into Blobs, so that whoever
// receives the answer never holds the files' text. Runs in the export worker; never throws.
import { createBridgeClient, readReply } from "../../bridge/client.ts";
import type { BridgeResult } from "../../bridge/envelope.ts";
import { isJsonObject, populationReading } from "../bridgeAnswer.ts";

export const FILE_TYPE = "text/plain;charset=utf-8";

/** One file of the answer, in the answer's order. */
export interface PopulationBlob {
  name: string;
  blob: Blob;
}

export interface PopulationBlobs {
  files: PopulationBlob[];
}

/**
 * The Bridge's envelope with the files as Blobs, or `unreachable` when no answer came; `refused`
 * when the connection was refused, so the page drops its cached base.
 */
export type FilesAnswer =
  { unreachable: true; refused: boolean } | { result: BridgeResult<PopulationBlobs> };

/** Characters per part of a file's Blob. */
export const PART_LENGTH = 4 * 1024 * 1024;

/**
 * `text` as a Blob made of parts of about PART_LENGTH characters. The engine registers every
 * Blob on the page's thread; small parts keep each registration short.
 */
export function textBlob(text: string): Blob {
  const parts: Blob[] = [];
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + PART_LENGTH, text.length);
    // A surrogate pair stays in one part: split apart, each half would become U+FFFD.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += 1;
    parts.push(new Blob([text.slice(start, end)]));
    start = end;
  }
  return new Blob(parts, { type: FILE_TYPE });
}

/** The answer's `files` object as Blobs; anything but an object counts as no file. */
function toBlobs(files: unknown): PopulationBlob[] {
  if (!isJsonObject(files)) return [];
  return Object.entries(files).map(([name, text]) => ({
    name,
    blob: textBlob(typeof text === "string" ? text : String(text)),
  }));
}

/**
 * GETs `url` (the page resolved the base; a refusal is its to handle) and answers its envelope
 * as sent, `data.files` turned into Blobs. A request that fails or passes `limitMs` is
 * `unreachable`; a body that is not a JSON object is MALFORMED_RESPONSE.
 */
export async function readPopulationFiles(url: string, limitMs: number): Promise<FilesAnswer> {
  let refused = false;
  const client = createBridgeClient({
    resolveBase: () => Promise.resolve(url),
    onRefused: () => (refused = true),
  });
  const reply = await client.exchange({ path: "", limitMs });
  if (!reply.reached) return { unreachable: true, refused };
  const unreachable = (): BridgeResult<never> => ({ success: false });
  const result = readReply(reply, populationReading<unknown>(unreachable));
  // Further keys of the envelope stay as sent.
  const { data, ...envelope } = result;
  const files: BridgeResult<PopulationBlobs> = envelope;
  if (isJsonObject(data)) files.data = { files: toBlobs(data.files) };
  return { result: files };
}
