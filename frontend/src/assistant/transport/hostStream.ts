// An assistant stream read by the desktop host: it reads the Bridge's answer itself and hands
// over what arrived in large pieces, so that the engine never carries thousands of small chunks.
import { invalidateBridgeBase } from "../../bridge/base.ts";
import { hasShellGlobal, shellInvoke } from "../../host/invoke.ts";
import { isRecord } from "../isRecord.ts";

const OPEN_STREAM_COMMAND = "open_bridge_stream";
const READ_STREAM_COMMAND = "read_bridge_stream";
const CLOSE_STREAM_COMMAND = "close_bridge_stream";

/** The host's answer to opening: the head came, no answer came, or the page closed it first. */
export type HostStreamOpening =
  | { outcome: "open"; pieces: AsyncIterable<string> }
  | { outcome: "unreachable" }
  | { outcome: "closed" };

/** The host's answer to a read that could not be read: the answer counts as broken off. */
class HostStreamCut extends Error {}

let streams = 0;
const streamId = () =>
  `${Date.now().toString(36)}-${++streams}-${Math.random().toString(36).slice(2, 10)}`;

const close = (stream: string) => void shellInvoke(CLOSE_STREAM_COMMAND, { stream });

async function* pieces(
  stream: string,
  signal: AbortSignal,
): AsyncGenerator<string, void, undefined> {
  let ended = false;
  try {
    for (;;) {
      const answer = await shellInvoke(READ_STREAM_COMMAND, { stream });
      if (!isRecord(answer) || typeof answer.text !== "string") throw new HostStreamCut();
      if (answer.text !== "") yield answer.text;
      if (answer.state === "open") continue;
      ended = true;
      // Closed by the page itself, or by the host: then the answer did not end.
      if (answer.state === "done" || (answer.state === "closed" && signal.aborted)) return;
      throw new HostStreamCut();
    }
  } finally {
    // Also when the consumer stops early: the host stops reading the answer.
    if (!ended) close(stream);
  }
}

/** The host's refusal of one more stream: its reason, shown as the failure. */
class HostStreamRefused extends Error {}

/**
 * Opens the stream through the host, which reads it from the Bridge it started; null where
 * there is no host or it cannot, so that the page reads the stream itself. Once `signal`
 * aborts, the host drops the stream: a pending open answers "closed", a pending read ends.
 * Throws HostStreamRefused when the host reads as many streams as it takes.
 */
export async function openHostStream(
  method: "GET" | "POST",
  path: string,
  body: unknown,
  signal: AbortSignal,
): Promise<HostStreamOpening | null> {
  if (!hasShellGlobal()) return null;
  const stream = streamId();
  const args: Record<string, unknown> = { stream, method, path };
  if (body !== undefined) args.body = JSON.stringify(body);
  const onAbort = () => close(stream);
  signal.addEventListener("abort", onAbort, { once: true });
  const answer = await shellInvoke(OPEN_STREAM_COMMAND, args);
  if (!isRecord(answer)) {
    signal.removeEventListener("abort", onAbort);
    return null;
  }
  switch (answer.outcome) {
    case "open":
      return { outcome: "open", pieces: pieces(stream, signal) };
    case "refused":
      signal.removeEventListener("abort", onAbort);
      throw new HostStreamRefused(
        typeof answer.reason === "string" ? answer.reason : "The host refused the stream.",
      );
    case "unreachable":
      signal.removeEventListener("abort", onAbort);
      if (answer.refused === true) invalidateBridgeBase();
      return { outcome: "unreachable" };
    default:
      signal.removeEventListener("abort", onAbort);
      return { outcome: "closed" };
  }
}
