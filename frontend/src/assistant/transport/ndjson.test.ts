import { describe, expect, it } from "vitest";
import { ndjsonValues, responseText } from "./ndjson.ts";
import { chunkedAnswer, drain, wholeTextAnswer } from "./testAnswer.ts";

/** The values of an answer's lines, its body cancelled once `signal` aborts. */
const readNdjson = (response: Response, signal?: AbortSignal) =>
  ndjsonValues(responseText(response, signal));

const euro = new TextEncoder().encode('{"delta":"€"}\n'); // "€" is three bytes

describe("readNdjson", () => {
  const cases: [string, (string | Uint8Array)[], unknown[]][] = [
    [
      "a line split across chunks",
      ['{"del', 'ta":"a"}\n{"done"', ":true}\n"],
      [{ delta: "a" }, { done: true }],
    ],
    [
      "a character split across chunks",
      [euro.slice(0, 10), euro.slice(10, 11), euro.slice(11)],
      [{ delta: "€" }],
    ],
    ["blank lines and lines of blanks", ['\n{"a":1}\n\n  \t\n{"a":2}\n\n'], [{ a: 1 }, { a: 2 }]],
    ['"\\r\\n" line ends', ['{"a":1}\r\n{"a":2}\r', "\n"], [{ a: 1 }, { a: 2 }]],
    ["a last line without a newline", ['{"a":1}\n{"a"', ":2}"], [{ a: 1 }, { a: 2 }]],
    ["many lines in one chunk", ['{"a":1}\n{"a":2}\n{"a":3}'], [{ a: 1 }, { a: 2 }, { a: 3 }]],
    ["an empty body", [], []],
  ];

  it.each(cases)("reads %s", async (_name, chunks, expected) => {
    expect(await drain(readNdjson(chunkedAnswer(chunks).response))).toEqual({ values: expected });
  });

  it("reads the whole text when the answer offers no body reader", async () => {
    const answer = wholeTextAnswer('{"a":1}\r\n\n  \n{"a":"€"}');
    expect(await drain(readNdjson(answer))).toEqual({ values: [{ a: 1 }, { a: "€" }] });
  });

  it("yields the good lines before it raises on a line that is not JSON, and stops reading", async () => {
    const answer = chunkedAnswer(['{"a":1}\n{"a":2}\n', "<html>\n", '{"a":3}\n', '{"a":4}\n']);
    const { values, failure } = await drain(readNdjson(answer.response));
    expect(values).toEqual([{ a: 1 }, { a: 2 }]);
    expect(failure).toBeInstanceOf(SyntaxError);
    expect(answer.cancelled()).toBe(true);
  });

  it("raises a read failure", async () => {
    let reads = 0;
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        reads += 1;
        if (reads === 1) controller.enqueue(new TextEncoder().encode('{"a":1}\n'));
        else controller.error(new TypeError("connection reset"));
      },
    });
    const { values, failure } = await drain(readNdjson(new Response(body)));
    expect(values).toEqual([{ a: 1 }]);
    expect(failure).toBeInstanceOf(TypeError);
  });

  it("cancels the body when the consumer stops early", async () => {
    const answer = chunkedAnswer(['{"a":1}\n', '{"a":2}\n', '{"a":3}\n']);
    for await (const value of readNdjson(answer.response)) {
      expect(value).toEqual({ a: 1 });
      break;
    }
    expect(answer.cancelled()).toBe(true);
  });

  it("reads a 10 MB answer in small chunks and a 1 MB line split inside its characters", async () => {
    const line = `{"delta":"${"x".repeat(100)}"}\n`;
    const lineCount = Math.ceil((10 * 1024 * 1024) / line.length);
    const text = line.repeat(lineCount);
    const chunks = function* (whole: string, size: number) {
      for (let at = 0; at < whole.length; at += size) yield whole.slice(at, at + size);
    };
    let count = 0;
    for await (const value of readNdjson(chunkedAnswer(chunks(text, 4093)).response)) {
      expect(value).toEqual({ delta: "x".repeat(100) });
      count += 1;
    }
    expect(count).toBe(lineCount);

    const long = "é".repeat(512 * 1024); // 1 MB of UTF-8
    const bytes = new TextEncoder().encode(`{"delta":"${long}"}\n{"done":true}`);
    const pieces = Array.from({ length: Math.ceil(bytes.length / 255) }, (_, index) =>
      bytes.slice(index * 255, index * 255 + 255),
    );
    const { values } = await drain(readNdjson(chunkedAnswer(pieces).response));
    expect(values).toEqual([{ delta: long }, { done: true }]);
  }, 30_000); // 11 MB of text: far slower than the default limit allows on a loaded machine
});
