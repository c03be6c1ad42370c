// Reading a newline-delimited JSON answer: one JSON value per line, in order.

/**
 * The values of the non-empty lines of a text that arrives in pieces cut anywhere, parsed as
 * JSON; a line that is not JSON throws.
 */
export async function* ndjsonValues(
  pieces: AsyncIterable<string>,
): AsyncGenerator<unknown, void, undefined> {
  // The pieces of the line not ended yet; a "\n" is searched for only in new text.
  let open: string[] = [];
  for await (const text of pieces) {
    let start = 0;
    for (let end = text.indexOf("\n"); end !== -1; end = text.indexOf("\n", start)) {
      const line =
        open.length === 0 ? text.slice(start, end) : open.join("") + text.slice(start, end);
      open = [];
      start = end + 1;
      yield* parsed(line);
    }
    if (start < text.length) open.push(text.slice(start));
  }
  yield* parsed(open.join(""));
}

/** The body's text as it arrives, characters never split; the body is cancelled on abort. */
export async function* responseText(
  response: Response,
  signal?: AbortSignal,
): AsyncGenerator<string, void, undefined> {
  const reader = bodyReader(response);
  if (reader === null) {
    yield await response.text();
    return;
  }
  const cancel = () => void reader.cancel().catch(() => {});
  signal?.addEventListener("abort", cancel, { once: true });
  if (signal?.aborted === true) cancel();
  const decoder = new TextDecoder("utf-8");
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      yield decoder.decode(value, { stream: true });
    }
    finished = true;
    yield decoder.decode();
  } finally {
    // A consumer that stops early, or a line that is not JSON, leaves the rest unread.
    signal?.removeEventListener("abort", cancel);
    if (!finished) cancel();
    reader.releaseLock();
  }
}

function bodyReader(response: Response): ReadableStreamDefaultReader<Uint8Array> | null {
  const body = response.body as ReadableStream<Uint8Array> | null | undefined;
  return body !== null && body !== undefined && typeof body.getReader === "function"
    ? body.getReader()
    : null;
}

function* parsed(line: string): Generator<unknown, void, undefined> {
  const text = line.trim();
  if (text !== "") yield JSON.parse(text);
}
