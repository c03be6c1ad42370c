import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AiMessage, AiThread } from "../types.ts";
import {
  CONTEXT,
  device,
  KEYS,
  makeStore,
  START_MS,
  storedJson,
  storedThreadIds,
  storeThreads,
  stream,
  thread,
} from "./testSupport.ts";

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

// Text that local storage counts as UTF-16: every answer with a dash or an ellipsis.
const WIDE = "Rows — patients, encounters… ";

function fullThread(index: number): AiThread {
  const messages: AiMessage[] = Array.from({ length: 100 }, (_, at) => ({
    id: `m-${index}-${at}`,
    role: at % 2 === 0 ? "user" : "assistant",
    content: `${WIDE}${index}/${at} ${WIDE.repeat(8)}`,
    timestamp: new Date(START_MS - index * 60_000).toISOString(),
  }));
  return thread(`t-${index}`, index / (24 * 60), { messages });
}

const chatting = (answer: string) => ({
  clients: { chatStream: () => stream([{ delta: answer }, { done: true }]) },
});

describe("the thread database", () => {
  it("keeps the policy's 200 threads of 100 messages and a 5 MB answer across a restart", async () => {
    const answer = WIDE.repeat(Math.ceil(5_000_000 / WIDE.length)).slice(0, 5_000_000);
    const { store } = makeStore(chatting(answer));
    const older = Array.from({ length: 199 }, (_, index) => fullThread(index + 1));
    store.setState((state) => ({
      threads: { ...state.threads, ...Object.fromEntries(older.map((each) => [each.id, each])) },
    }));
    await store.getState().submit("A long answer, please", CONTEXT);
    await store.threadStorage.settled();

    const after = makeStore().store.getState();
    expect(Object.keys(after.threads)).toHaveLength(200);
    expect(after.getActiveThread().messages.map((message) => message.content)).toEqual([
      "A long answer, please",
      answer,
    ]);
    expect(after.threads["t-199"].messages).toEqual(older[198].messages);
    expect(localStorage.getItem(KEYS.threads)).toBeNull();
  });

  it("writes a thread only when it changed", async () => {
    storeThreads([1, 2, 3].map(fullThread), "t-1");
    const { store } = makeStore(chatting("Sure."));
    store.getState().switchThread("t-2");
    await store.getState().submit("one more", CONTEXT);
    store.getState().setMode("explain");
    store.getState().switchThread("t-3");

    const written = device.writes.map((change) => ({
      put: change.put.map(([id]) => id),
      remove: change.remove,
      active: change.active,
    }));
    // The question when it is sent, the answer when it ends, the posture with the next change.
    expect(written).toEqual([
      { put: [], remove: [], active: "t-2" },
      { put: ["t-2"], remove: [], active: undefined },
      { put: ["t-2"], remove: [], active: undefined },
      { put: ["t-2"], remove: [], active: "t-3" },
    ]);
  });
});

describe("the rows read at the start", () => {
  // Rows as an earlier write may have left them: the same threads in other spacing.
  const spaced = (threads: AiThread[]) => {
    for (const each of threads) device.rows.set(each.id, JSON.stringify(each, null, 1));
  };

  it("are not written again until their thread changes, policy or not", async () => {
    spaced([1, 2, 3].map(fullThread));
    const { store } = makeStore();
    store.getState().setHistoryPolicy({ retentionDays: 90, maxThreads: 200 });
    store.getState().switchThread("t-3");
    store.getState().archiveThread("t-2");
    await store.threadStorage.settled();
    expect(device.writes.flatMap((change) => change.put.map(([id]) => id))).toEqual(["t-2"]);
  });

  it("lose a connection string once the page sends it with a seed target", async () => {
    const secret = "Host=db.internal;Username=app;Password=hunter2";
    spaced([thread("old", 1, { title: `about ${secret}` })]);
    const { store } = makeStore({
      clients: {
        agentStream: () => stream([{ done: true, status: "Success", finalAnswer: "ok" }]),
      },
    });
    await store.getState().createThread();
    await store.getState().submitAgent("seed it", CONTEXT, {
      approvedPlan: [],
      seedTarget: { connectionString: secret } as never,
    });
    await store.threadStorage.settled();
    expect(String(device.rows.get("old"))).not.toContain("db.internal");
  });
});

describe("moving what local storage held", () => {
  const local = (threads: AiThread[], active: string) =>
    storeThreads(threads, active, localStorage);

  it("moves the threads and the active id once, then removes them from local storage", () => {
    local([thread("a", 1), thread("b", 2)], "b");
    const first = makeStore().store.getState();
    expect(first.activeThreadId).toBe("b");
    expect(Object.keys(first.threads).sort()).toEqual(["a", "b"]);
    return Promise.resolve().then(() => {
      expect(storedThreadIds().sort()).toEqual(["a", "b"]);
      expect(storedJson(KEYS.active)).toBe("b");
      expect([localStorage.getItem(KEYS.threads), localStorage.getItem(KEYS.active)]).toEqual([
        null,
        null,
      ]);
      const again = makeStore().store.getState();
      expect(Object.keys(again.threads).sort()).toEqual(["a", "b"]);
      expect(again.activeThreadId).toBe("b");
    });
  });

  it("merges them with the database, the later change of a thread winning", async () => {
    storeThreads([thread("both", 5, { title: "stored" }), thread("kept", 3)], "kept");
    local([thread("both", 1, { title: "local" }), thread("moved", 2)], "moved");
    const { store } = makeStore();
    await store.threadStorage.settled();
    const { threads, activeThreadId } = store.getState();
    expect(Object.keys(threads).sort()).toEqual(["both", "kept", "moved"]);
    expect(threads.both.title).toBe("local");
    expect(activeThreadId).toBe("kept");
    expect((storedJson(KEYS.threads) as Record<string, AiThread>).both.title).toBe("local");
  });

  it.each([
    ["not JSON", "{nope"],
    ["a list", "[1, 2]"],
  ])("removes a thread map that is %s", async (_name, text) => {
    localStorage.setItem(KEYS.threads, text);
    const { store } = makeStore();
    await store.threadStorage.settled();
    expect(Object.keys(store.getState().threads)).toHaveLength(1);
    expect(localStorage.getItem(KEYS.threads)).toBeNull();
  });

  it("keeps them in local storage while the database refuses the write", async () => {
    local([thread("a", 1)], "a");
    vi.spyOn(device, "write").mockImplementation(() => {
      throw new DOMException("closed", "InvalidStateError");
    });
    const { store } = makeStore();
    await store.threadStorage.settled();
    expect(Object.keys(store.getState().threads)).toEqual(["a"]);
    expect(localStorage.getItem(KEYS.threads)).not.toBeNull();
  });
});

describe("a full storage", () => {
  // Five threads of about 1,000 characters each, newest first: t-1 to t-5.
  const five = () =>
    [1, 2, 3, 4, 5].map((index) => thread(`t-${index}`, index, { title: "x".repeat(1000) }));

  it("drops the oldest threads until the rest fit, keeps the newest and tells once", async () => {
    storeThreads(five(), "t-3");
    const { store, clock } = makeStore(chatting("y".repeat(1500)));
    const told = vi.fn();
    store.threadStorage.onNotice(told);
    device.limit = 4500;
    await store.getState().submit("question", CONTEXT);
    await store.threadStorage.settled();

    expect(Object.keys(store.getState().threads).sort()).toEqual(["t-1", "t-3"]);
    expect(storedThreadIds().sort()).toEqual(["t-1", "t-3"]);
    expect(store.getState().activeThreadId).toBe("t-3");
    expect(told.mock.calls).toEqual([["oldest-removed"]]);

    clock.ms += 60_000;
    const newest = store.getState().createThread();
    await store.getState().submit("z".repeat(2000), CONTEXT);
    await store.threadStorage.settled();
    expect(Object.keys(store.getState().threads)).toEqual([newest]);
    expect(storedThreadIds()).toEqual([newest]);
    expect(told.mock.calls).toEqual([["oldest-removed"]]);
  });

  it("never drops the newest, the active or a background run's thread; tells a later listener", () => {
    storeThreads(five().slice(0, 4), "t-4");
    const { store } = makeStore();
    store.setState({ backgroundRun: { runId: "r", threadId: "t-3", messageId: "m" } });
    // Room for three of the four threads.
    device.limit = 3500;
    store.getState().setMode("guide");
    store.getState().switchThread("t-4");
    expect(Object.keys(store.getState().threads).sort()).toEqual(["t-1", "t-3", "t-4"]);

    const told = vi.fn();
    store.threadStorage.onNotice(told);
    store.threadStorage.onNotice(told);
    expect(told.mock.calls).toEqual([["oldest-removed"]]);
  });

  it("keeps every other thread and stores an answer that never fits cut, marked broken off", async () => {
    storeThreads(five(), "t-3");
    const answer = "Patients and encounters. ".repeat(12_000);
    const { store } = makeStore(chatting(answer));
    const told = vi.fn();
    store.threadStorage.onNotice(told);
    // Room for the five threads and some 20,000 characters more: never for the answer.
    device.limit = 30_000;
    store.getState().createThread();
    await store.getState().submit("A long answer, please", CONTEXT);
    await store.threadStorage.settled();

    const after = makeStore().store.getState();
    expect(Object.keys(after.threads)).toHaveLength(6);
    const [question, kept] = after.getActiveThread().messages;
    expect(question.content).toBe("A long answer, please");
    expect(kept.incomplete).toBe(true);
    expect(kept.content.length).toBeGreaterThan(10_000);
    expect(answer.startsWith(kept.content)).toBe(true);
    // The memory copy is what was stored; nothing was removed, so nothing is said.
    expect(store.getState().getActiveThread().messages[1]).toEqual(kept);
    expect(told).not.toHaveBeenCalled();
  });

  it("cuts an answer again as it streams on past what fits, and leaves no thread out", async () => {
    vi.useFakeTimers();
    try {
      storeThreads(five(), "t-3");
      const piece = "Encounters by patient. ".repeat(1_000);
      const { store } = makeStore({
        clients: {
          chatStream: () => ({
            async *[Symbol.asyncIterator]() {
              for (let at = 0; at < 4; at += 1) {
                await new Promise((resolve) => setTimeout(resolve, 1_500));
                yield { delta: piece };
              }
              yield { done: true };
            },
          }),
        },
      });
      const attempts = vi.spyOn(device, "write");
      device.limit = 30_000;
      store.getState().createThread();
      const asked = store.getState().submit("Every encounter, please", CONTEXT);
      await vi.advanceTimersByTimeAsync(8_000);
      await asked;
      await store.threadStorage.settled();

      expect(storedThreadIds()).toHaveLength(6);
      const answer = store.getState().getActiveThread().messages[1];
      expect(answer.incomplete).toBe(true);
      expect(piece.repeat(4).startsWith(answer.content)).toBe(true);
      // Once cut, each later write of the growing answer is cut at once.
      expect(attempts.mock.calls.length).toBeLessThan(25);
    } finally {
      vi.useRealTimers();
    }
  });

  it("changes nothing in memory and says so when the only thread cannot be stored", async () => {
    const { store } = makeStore(chatting("A short answer."));
    const told = vi.fn();
    store.threadStorage.onNotice(told);
    device.limit = 50;
    await store.getState().submit("question", CONTEXT);
    await store.getState().submit("another", CONTEXT);
    await store.threadStorage.settled();
    expect(
      store
        .getState()
        .getActiveThread()
        .messages.map((message) => message.content),
    ).toEqual(["question", "A short answer.", "another", "A short answer."]);
    expect(device.rows.size).toBe(0);
    expect(told.mock.calls).toEqual([["not-stored"]]);
  });
});
