import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invalidateBridgeBase } from "../../bridge/base.ts";
import { CALL_LIMITS, NETWORK_ERROR_TEXT } from "../api.ts";
import type { FilesRequest } from "./exportWorker.ts";
import { fetchPopulationFiles } from "./fetchPopulationFiles.ts";
import {
  FILE_TYPE,
  PART_LENGTH,
  readPopulationFiles,
  textBlob,
  type FilesAnswer,
} from "./populationFiles.ts";

const URL_ = "http://127.0.0.1:9/api/corvane/generate/j/download?format=sql";

function answerWith(status: number, body: string) {
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response(body, { status })),
  );
}

async function texts(answer: FilesAnswer) {
  if (!("result" in answer) || !answer.result.data) return null;
  return Promise.all(
    answer.result.data.files.map(async ({ name, blob }) => [name, await blob.text(), blob.type]),
  );
}

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("readPopulationFiles", () => {
  it("answers the files as Blobs in the answer's order, the envelope as sent", async () => {
    answerWith(
      200,
      JSON.stringify({
        success: true,
        data: { files: { "patients.csv": "id\n1", "encounters.csv": "e" }, note: "dropped" },
        meta: 1,
      }),
    );
    const answer = await readPopulationFiles(URL_, 1000);
    expect(await texts(answer)).toEqual([
      ["patients.csv", "id\n1", FILE_TYPE],
      ["encounters.csv", "e", FILE_TYPE],
    ]);
    expect("result" in answer && answer.result).toMatchObject({ success: true, meta: 1 });
    const signal = expect.objectContaining({ signal: expect.anything() });
    expect(fetch).toHaveBeenCalledWith(URL_, signal);
  });

  it.each<[string, number, string, FilesAnswer]>([
    [
      "an error envelope as sent",
      404,
      '{"success":false,"error":{"code":"NOT_FOUND","message":"No job"}}',
      { result: { success: false, error: { code: "NOT_FOUND", message: "No job" } } },
    ],
    [
      "no files for data without them",
      200,
      '{"success":true,"data":{}}',
      { result: { success: true, data: { files: [] } } },
    ],
    [
      "no data for data that is no object",
      200,
      '{"success":true,"data":"x"}',
      { result: { success: true } },
    ],
    ...[
      [502, "<html>Bad gateway</html>", "without JSON"],
      [200, "", "without JSON"],
      [200, "null", "without a JSON object"],
      [200, "[1]", "without a JSON object"],
      [200, '"text"', "without a JSON object"],
    ].map(([status, body, what]): [string, number, string, FilesAnswer] => [
      `MALFORMED_RESPONSE for ${JSON.stringify(body)}`,
      status as number,
      body as string,
      {
        result: {
          success: false,
          error: {
            code: "MALFORMED_RESPONSE",
            message: `Bridge answered HTTP ${status} ${what}`,
          },
        },
      },
    ]),
  ])("answers %s", async (_case, status, body, expected) => {
    answerWith(status, body);
    expect(await readPopulationFiles(URL_, 1000)).toEqual(expected);
  });

  it("is unreachable when the request fails or passes its limit", async () => {
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("refused")));
    expect(await readPopulationFiles(URL_, 1000)).toEqual({ unreachable: true, refused: true });

    vi.useFakeTimers();
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_, reject) =>
            init.signal?.addEventListener("abort", () => reject(new Error("aborted"))),
          ),
      ),
    );
    const reading = readPopulationFiles(URL_, 5000);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await reading).toEqual({ unreachable: true, refused: false });
  });
});

describe("textBlob", () => {
  it.each([
    ["shorter than a part", "abc"],
    ["exactly one part", "x".repeat(PART_LENGTH)],
    ["a surrogate pair across a part's end", "x".repeat(PART_LENGTH - 1) + "\u{1F600}yz"],
    ["several parts", "ab\u00e9".repeat(PART_LENGTH)],
    ["empty", ""],
  ])("keeps the text whole: %s", async (_case, text) => {
    const blob = textBlob(text);
    expect(blob.type).toBe(FILE_TYPE);
    expect(await blob.text()).toBe(text);
  });
});

describe("fetchPopulationFiles", () => {
  beforeEach(() => invalidateBridgeBase());

  it("reads the job's download in a worker and ends the worker", async () => {
    const posted: FilesRequest[] = [];
    const terminated = vi.fn();
    class FakeWorker {
      onmessage: ((event: MessageEvent) => void) | null = null;
      onerror: (() => void) | null = null;
      postMessage(request: FilesRequest) {
        posted.push(request);
        queueMicrotask(() =>
          this.onmessage?.({
            data: { result: { success: true, data: { files: [] } } },
          } as MessageEvent),
        );
      }
      terminate = terminated;
    }
    vi.stubGlobal("Worker", FakeWorker);
    expect(await fetchPopulationFiles("job-1", "a&b")).toEqual({
      success: true,
      data: { files: [] },
    });
    expect(posted).toEqual([
      {
        url: "http://localhost:5102/api/corvane/generate/job-1/download?format=a%26b",
        limitMs: CALL_LIMITS.bulk,
      },
    ]);
    expect(terminated).toHaveBeenCalled();
  });

  it("reads on the page when the worker cannot run; NETWORK_ERROR when unreachable", async () => {
    class BrokenWorker {
      onerror: (() => void) | null = null;
      postMessage() {
        queueMicrotask(() => this.onerror?.());
      }
      terminate() {}
    }
    vi.stubGlobal("Worker", BrokenWorker);
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("refused")));
    expect(await fetchPopulationFiles("job-1", "sql")).toEqual({
      success: false,
      error: { code: "NETWORK_ERROR", message: NETWORK_ERROR_TEXT },
    });
    expect(fetch).toHaveBeenCalledOnce();
  });
});
