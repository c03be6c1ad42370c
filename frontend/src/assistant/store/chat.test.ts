import { beforeEach, describe, expect, it } from "vitest";
import type { StreamEvent } from "../types.ts";
import { CHAT_CUT_OFF, CHAT_FAILED } from "./chat.ts";
import { CHAT_IDLE_LIMIT_MS, idleText } from "../transport/idleLimit.ts";
import { CONTEXT, flush, KEYS, makeStore, storedJson, stream } from "./testSupport.ts";

beforeEach(() => localStorage.clear());

type Shown = { content: string; error?: string; tokensUsed?: number; incomplete?: boolean };

describe("chat answers", () => {
  const cases: [string, StreamEvent[], unknown, Shown[], string | null][] = [
    [
      "deltas and a token count",
      [{ delta: "Two " }, { delta: "tables." }, { done: true, tokensUsed: 12 }],
      undefined,
      [{ content: "Two tables.", tokensUsed: 12 }],
      null,
    ],
    [
      "no delta leaves an empty answer",
      [{ done: true, tokensUsed: 0 }],
      undefined,
      [{ content: "" }],
      null,
    ],
    [
      "an error after text keeps the partial answer",
      [{ delta: "Partly" }, { error: "Model overloaded" }],
      undefined,
      [
        { content: "Partly", incomplete: true },
        { content: "", error: "Model overloaded" },
      ],
      "Model overloaded",
    ],
    [
      "an error sent as an object shows its message",
      [{ error: { code: "X", message: "Provider refused" } } as unknown as StreamEvent],
      undefined,
      [{ content: "", error: "Provider refused" }],
      "Provider refused",
    ],
    [
      "a connection failure",
      [],
      new TypeError("Failed to fetch"),
      [{ content: "", error: "Failed to fetch" }],
      "Failed to fetch",
    ],
    [
      "an end without the closing event keeps the partial answer and says it broke off",
      [{ delta: "Here " }],
      undefined,
      [
        { content: "Here ", incomplete: true },
        { content: "", error: CHAT_CUT_OFF },
      ],
      CHAT_CUT_OFF,
    ],
    [
      "a failure that is no text",
      [{ delta: "a" }],
      { code: 1 },
      [
        { content: "a", incomplete: true },
        { content: "", error: CHAT_FAILED },
      ],
      CHAT_FAILED,
    ],
    [
      "a stream gone silent past its limit keeps the partial answer, broken off",
      [{ delta: "The schema " }],
      new Error(idleText(CHAT_IDLE_LIMIT_MS)),
      [
        { content: "The schema ", incomplete: true },
        { content: "", error: idleText(CHAT_IDLE_LIMIT_MS) },
      ],
      idleText(CHAT_IDLE_LIMIT_MS),
    ],
  ];

  it.each(cases)("%s", async (_name, events, failure, shown, lastError) => {
    const { store } = makeStore({ clients: { chatStream: () => stream(events, failure) } });
    await store.getState().submit("How many tables?", CONTEXT);
    const state = store.getState();
    const [question, ...answers] = state.getActiveThread().messages;
    expect(question).toMatchObject({ role: "user", content: "How many tables?" });
    const fields = (messages: typeof answers) =>
      messages.map(({ content, error, tokensUsed, incomplete }) => ({
        content,
        error,
        tokensUsed,
        incomplete,
      }));
    const expected = shown.map((each) => ({
      error: undefined,
      tokensUsed: undefined,
      incomplete: undefined,
      ...each,
    }));
    expect(fields(answers)).toEqual(expected);
    expect(answers.every((answer) => answer.role === "assistant")).toBe(true);
    expect(state.streaming).toBe(false);
    expect(state.lastError).toBe(lastError);
    const stored = storedJson(KEYS.threads) as Record<string, { messages: unknown[] }>;
    expect(stored[state.activeThreadId].messages).toHaveLength(1 + shown.length);
    // After a restart, a partial answer still reads as broken off.
    const after = makeStore().store.getState().getActiveThread().messages;
    expect(fields(after.slice(1))).toEqual(expected);
  });

  it("stores an answer under way as incomplete, so a restart shows it broken off", async () => {
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { store } = makeStore({
      clients: {
        chatStream: () => ({
          async *[Symbol.asyncIterator]() {
            yield { delta: "Half an " };
            await gate;
            yield { delta: "answer." };
            yield { done: true };
          },
        }),
      },
    });
    const asked = store.getState().activeThreadId;
    const answer = store.getState().submit("question", CONTEXT);
    await flush();
    // Another thread's change writes the map while the answer streams.
    store.getState().createThread();
    const restarted = makeStore().store.getState().threads[asked].messages[1];
    expect(restarted).toMatchObject({ content: "Half an ", incomplete: true });
    release();
    await answer;
    expect(store.getState().threads[asked].messages[1]).toEqual(
      expect.not.objectContaining({ incomplete: expect.anything() }),
    );
    const stored = makeStore().store.getState().threads[asked].messages[1];
    expect(stored.content).toBe("Half an answer.");
    expect(stored.incomplete).toBeUndefined();
  });

  it("sends the thread's messages, earlier errors as empty answers, and the posture", async () => {
    const { store, clients } = makeStore({
      clients: { chatStream: () => stream([{ error: "down" }]) },
    });
    store.getState().setMode("explain");
    await store.getState().submit("first", CONTEXT);
    await store.getState().submit("second", CONTEXT);
    expect(clients.chatStream.mock.calls[1][0]).toEqual({
      messages: [
        { role: "user", content: "first" },
        { role: "assistant", content: "" },
        { role: "user", content: "second" },
      ],
      context: CONTEXT,
      posture: "explain",
    });
  });

  it("keeps the answer in the thread where it was asked when the user switches", async () => {
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { store } = makeStore({
      clients: {
        chatStream: () => ({
          async *[Symbol.asyncIterator]() {
            yield { delta: "one " };
            await gate;
            yield { delta: "two" };
            yield { done: true };
          },
        }),
      },
    });
    const asked = store.getState().activeThreadId;
    const answer = store.getState().submit("question", CONTEXT);
    await Promise.resolve();
    const other = store.getState().createThread();
    release();
    await answer;
    const { threads } = store.getState();
    expect(threads[asked].messages.map((message) => message.content)).toEqual([
      "question",
      "one two",
    ]);
    expect(threads[other].messages).toEqual([]);
    expect(storedJson(KEYS.active)).toBe(asked);
  });
});
