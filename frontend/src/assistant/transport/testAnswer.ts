// Answers for the transport's tests: a body delivered in chosen chunks.

const encoder = new TextEncoder();

export interface ChunkedAnswer {
  response: Response;
  /** Whether the reader cancelled the body before its end. */
  cancelled: () => boolean;
}

/** A response whose body yields the chunks one read at a time; texts are sent as UTF-8. */
export function chunkedAnswer(chunks: Iterable<string | Uint8Array>, status = 200): ChunkedAnswer {
  const pieces = chunks[Symbol.iterator]();
  let cancelled = false;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      const next = pieces.next();
      if (next.done) controller.close();
      else
        controller.enqueue(
          typeof next.value === "string" ? encoder.encode(next.value) : next.value,
        );
    },
    cancel() {
      cancelled = true;
    },
  });
  return { response: new Response(body, { status }), cancelled: () => cancelled };
}

/** A response that offers no body reader, only its whole text. */
export function wholeTextAnswer(text: string): Response {
  return { body: null, text: () => Promise.resolve(text) } as unknown as Response;
}

/** Every value of the sequence, and the failure that ended it if any. */
export async function drain<T>(
  sequence: AsyncIterable<T>,
): Promise<{ values: T[]; failure?: unknown }> {
  const values: T[] = [];
  try {
    for await (const value of sequence) values.push(value);
  } catch (failure) {
    return { values, failure };
  }
  return { values };
}
