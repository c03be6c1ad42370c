import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StreamEvent } from "../types.ts";
import { CONTEXT, device, makeStore } from "./testSupport.ts";

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

const PIECES = Array.from({ length: 50 }, (_, at) => `piece ${at} `);
const PIECE_MS = 100;

/** The pieces, one every 100 ms, then the closing event once the test lets the stream end. */
function paced(end: Promise<void>, closing: StreamEvent): AsyncIterable<StreamEvent> {
  return {
    async *[Symbol.asyncIterator]() {
      for (const delta of PIECES) {
        await new Promise((resolve) => setTimeout(resolve, PIECE_MS));
        yield { delta };
      }
      await end;
      yield closing;
    },
  };
}

/** The active thread's messages as a restart of the program would read them now. */
const afterRestart = () =>
  makeStore()
    .store.getState()
    .getActiveThread()
    .messages.map(({ role, content, incomplete }) => ({ role, content, incomplete }));

describe("an answer while it streams", () => {
  it.each([
    {
      name: "a chat answer",
      ask: "submit",
      closing: { done: true, tokensUsed: 50 },
    },
    {
      name: "an attached run",
      ask: "submitAgent",
      closing: { done: true, status: "Success", finalAnswer: PIECES.join("") },
    },
  ] as const)(
    "$name is stored with its question, broken off, at most once a second",
    async ({ ask, closing }) => {
      vi.useFakeTimers();
      let end = () => {};
      const ended = new Promise<void>((resolve) => (end = resolve));
      const events = () => paced(ended, closing);
      const { store } = makeStore({ clients: { chatStream: events, agentStream: events } });
      const asked = store.getState()[ask]("Which tables are there?", CONTEXT);

      await vi.advanceTimersByTimeAsync(0);
      const question = { role: "user", content: "Which tables are there?", incomplete: undefined };
      expect(afterRestart()).toEqual([question]);

      await vi.advanceTimersByTimeAsync(PIECES.length * PIECE_MS + 1000);
      // The question, then one write a second over the five seconds of pieces.
      expect(device.writes.length).toBeGreaterThanOrEqual(5);
      expect(device.writes.length).toBeLessThanOrEqual(7);
      const partial = { role: "assistant", content: PIECES.join(""), incomplete: true };
      expect(afterRestart()).toEqual([question, partial]);

      end();
      await vi.advanceTimersByTimeAsync(0);
      await asked;
      expect(afterRestart()).toEqual([question, { ...partial, incomplete: undefined }]);
    },
  );
});
