import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AiMessage, StreamEvent } from "../types.ts";
import { CONTEXT, device, makeStore, storeThreads, thread } from "./testSupport.ts";

// Each text the store redacts is looked through for credential keys: the count of keys looked
// at is the redaction's work.
const keysLookedAt = vi.hoisted(() => ({ count: 0 }));
vi.mock("../guide/credentialKeys.ts", async (original) => {
  const actual = await original<typeof import("../guide/credentialKeys.ts")>();
  return {
    ...actual,
    isCredentialKey: (key: string) => {
      keysLookedAt.count += 1;
      return actual.isCredentialKey(key);
    },
  };
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const PIECE_MS = 100;

function history(length: number): AiMessage[] {
  return Array.from({ length }, (_, at) => ({
    id: `m${at}`,
    role: at % 2 === 0 ? "user" : "assistant",
    content: `rows=${at} of the encounters`,
    timestamp: "2026-06-01T11:00:00.000Z",
  }));
}

/** Pieces one every 100 ms until `stop` is called. */
function endless() {
  let going = true;
  const events: AsyncIterable<StreamEvent> = {
    async *[Symbol.asyncIterator]() {
      while (going) {
        await new Promise((resolve) => setTimeout(resolve, PIECE_MS));
        yield { delta: "a=b " };
      }
      yield { done: true };
    },
  };
  return { events: () => events, stop: () => (going = false) };
}

/** The keys looked at by each streamed write after the first two, on a thread of that length. */
async function keysPerWrite(length: number): Promise<number[]> {
  storeThreads([thread("long", 0, { messages: history(length) })], "long");
  const pieces = endless();
  const { store } = makeStore({ clients: { chatStream: pieces.events } });
  const answered = store.getState().submit("Which tables?", CONTEXT);
  // The question and the first second of the answer: the history is redacted once.
  await vi.advanceTimersByTimeAsync(2500);
  const counts: number[] = [];
  for (let write = 0; write < 3; write += 1) {
    const before = keysLookedAt.count;
    const writes = device.writes.length;
    await vi.advanceTimersByTimeAsync(1000);
    expect(device.writes.length).toBe(writes + 1);
    counts.push(keysLookedAt.count - before);
  }
  pieces.stop();
  await vi.advanceTimersByTimeAsync(PIECE_MS);
  await answered;
  return counts;
}

describe("a streamed answer's writes", () => {
  it("redact only the growing answer, however long the thread", async () => {
    const short = await keysPerWrite(4);
    device.reset();
    const long = await keysPerWrite(200);
    expect(long).toEqual(short);
    // What grows is the answer's share: ten pieces a second.
    const growth = short[1]! - short[0]!;
    expect(growth).toBeGreaterThan(0);
    expect(short[2]! - short[1]!).toBe(growth);
  });
});
