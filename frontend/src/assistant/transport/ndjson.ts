// Reading a newline-delimited JSON answer: one JSON value per line, in order.

/**
 * The values of the answer's non-empty lines, parsed as JSON; a line that is not JSON throws.
 * Once `signal` aborts, the body is cancelled: a read under way ends as if the body had ended.
 */
export async function* readNdjson(
  response: Response,
  signal?: AbortSignal,
): AsyncGenerator<unknown, void, undefined> {
  const reader = bodyReader(response);
  if (reader === null) {
    for (const line of (await response.text()).split("\n")) yield* parsed(line);
    return;
  }
  const cancel = () => void reader.cancel().catch(() => {});
  signal?.addEventListener("abort", cancel, { once: true });
  if (signal?.aborted === true) cancel();
  const decoder = new TextDecoder("utf-8");
  // The pieces of the line not ended yet; a "\n" is searched for only in new text.
  let open: string[] = [];
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      const text = done ? decoder.decode() : decoder.decode(value, { stream: true });
      let start = 0;
      for (let end = text.indexOf("\n"); end !== -1; end = text.indexOf("\n", start)) {
        const line =
          open.length === 0 ? text.slice(start, end) : open.join("") + text.slice(start, end);
        open = [];
        start = end + 1;
        yield* parsed(line);
      }
      if (start < text.length) open.push(text.slice(start));
      if (done) break;
    }
    finished = true;
    yield* parsed(open.join(""));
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
