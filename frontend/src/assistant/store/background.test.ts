import { beforeEach, describe, expect, it } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { AiClients } from "../types.ts";
import { BACKGROUND_BUSY, BACKGROUND_GONE, BACKGROUND_NOT_STARTED } from "./background.ts";
import {
  CONTEXT,
  fail,
  flush,
  KEYS,
  makeStore,
  ok,
  START_MS,
  storedJson,
  storeThreads,
  step,
  stream,
  thread,
} from "./testSupport.ts";

beforeEach(() => localStorage.clear());

const record = { runId: "run/1", threadId: "t1", messageId: "m-run", approvedPlan: ["seed"] };
const placeholder = {
  id: "m-run",
  role: "assistant" as const,
  content: "",
  timestamp: new Date(START_MS - 1000).toISOString(),
  steps: [],
  approvedPlan: ["seed"],
  background: true,
};

function storeRun(withThread = true) {
  storeThreads(
    withThread
      ? [thread("t1", 0, { messages: [placeholder] }), thread("t2", 1)]
      : [thread("t2", 1)],
    "t2",
  );
  localStorage.setItem(KEYS.background, JSON.stringify(record));
}

const runMessage = (store: ReturnType<typeof makeStore>["store"]) =>
  store.getState().threads.t1.messages.find((message) => message.id === "m-run");

describe("starting a background run", () => {
  it("follows the run to its end: notice, hook and no stored record", async () => {
    const seen: boolean[] = [];
    const { store, clients, onGovernedRunCompleted } = makeStore({
      clients: {
        startAgentRun: async () => ok({ runId: "r1" }),
        agentRunStream: () =>
          stream([
            { step: step("inspect") },
            { done: true, status: "Success", finalAnswer: "Seeded." },
          ]),
      },
    });
    store.subscribe((state) => {
      const last = state.getActiveThread().messages.at(-1);
      if (last?.role === "assistant") seen.push(last.background === true);
    });
    const threadId = store.getState().activeThreadId;
    await store
      .getState()
      .submitAgentBackground("seed staging", CONTEXT, { approvedPlan: ["seed"] });

    expect(clients.startAgentRun.mock.calls[0][0]).toEqual({
      product: "Corvane",
      prompt: "seed staging",
      context: CONTEXT,
      approvedPlan: ["seed"],
    });
    expect(seen[0]).toBe(true);
    const answer = store.getState().getActiveThread().messages[1];
    expect(answer).toMatchObject({
      content: "Seeded.",
      runStatus: "Success",
      steps: [step("inspect")],
    });
    expect(answer.background).toBeUndefined();
    expect(store.getState()).toMatchObject({
      streaming: false,
      backgroundRun: null,
      backgroundNotice: { runId: "r1", threadId, status: "Success" },
    });
    expect(onGovernedRunCompleted).toHaveBeenCalledWith({ execution: "background" });
    expect(localStorage.getItem(KEYS.background)).toBeNull();
  });

  it("refuses a second run while one is stored but not yet picked up", async () => {
    storeRun();
    const { store, clients } = makeStore();
    await store.getState().submitAgentBackground("another", CONTEXT);
    expect(clients.startAgentRun).not.toHaveBeenCalled();
    expect(store.getState().getActiveThread().messages.at(-1)).toMatchObject({
      error: BACKGROUND_BUSY,
    });
    expect(store.getState().lastError).toBe(BACKGROUND_BUSY);
  });

  it.each([
    ["the envelope's message", fail("CONFLICT", "Too many runs"), "Too many runs"],
    ["its own text", { success: false }, BACKGROUND_NOT_STARTED],
    ["its own text when no run id comes back", ok({}), BACKGROUND_NOT_STARTED],
  ])("could not start: %s", async (_name, answer, error) => {
    const { store } = makeStore({ clients: { startAgentRun: async () => answer } });
    await store.getState().submitAgentBackground("go", CONTEXT);
    expect(store.getState().getActiveThread().messages.at(-1)).toMatchObject({
      content: "",
      error,
    });
    expect(store.getState()).toMatchObject({ lastError: error, backgroundRun: null });
    expect(localStorage.getItem(KEYS.background)).toBeNull();
  });

  it("lands the reply in the thread where it was asked while the user chats elsewhere", async () => {
    let release = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const { store } = makeStore({
      clients: {
        startAgentRun: async () => ok({ runId: "r1" }),
        agentRunStream: () => ({
          async *[Symbol.asyncIterator]() {
            await gate;
            yield { done: true, finalAnswer: "Finished." };
          },
        }),
        chatStream: () => stream([{ delta: "Sure." }, { done: true }]),
      },
    });
    const asked = store.getState().activeThreadId;
    const run = store.getState().submitAgentBackground("seed", CONTEXT);
    await flush();
    expect(store.getState().backgroundRun).toMatchObject({ runId: "r1", threadId: asked });
    const other = store.getState().createThread();
    await store.getState().submit("meanwhile", CONTEXT);
    release();
    await run;
    const { threads } = store.getState();
    expect(threads[asked].messages.map((message) => message.content)).toEqual([
      "seed",
      "Finished.",
    ]);
    expect(threads[other].messages.map((message) => message.content)).toEqual([
      "meanwhile",
      "Sure.",
    ]);
    expect(store.getState().backgroundNotice).toMatchObject({ threadId: asked, status: "Success" });
  });

  it("keeps the record when the stream drops while the run is still running", async () => {
    const { store } = makeStore({
      clients: {
        startAgentRun: async () => ok({ runId: "r1" }),
        agentRunStream: () => stream([{ step: step("inspect") }], new Error("cut")),
        getAgentRun: async () => ok({ state: "Running", steps: [step("inspect")] }),
      },
    });
    await store.getState().submitAgentBackground("go", CONTEXT);
    const answer = store.getState().getActiveThread().messages[1];
    expect(answer).toMatchObject({ background: true, steps: [step("inspect")] });
    expect(store.getState()).toMatchObject({ backgroundRun: null, backgroundNotice: null });
    expect(storedJson(KEYS.background)).toMatchObject({ runId: "r1" });
  });
});

type Scripted = Partial<AiClients>;
const answer = (value: BridgeResult<unknown>) => async () => value;

describe("picking up a stored run", () => {
  const cases: {
    name: string;
    clients: Scripted;
    message: Record<string, unknown>;
    notice: string | null;
    recordKept: boolean;
  }[] = [
    {
      name: "gone from the Bridge: an error message, no notice",
      clients: { getAgentRun: answer(fail("NOT_FOUND", "No such run")) },
      message: { error: BACKGROUND_GONE, content: "" },
      notice: null,
      recordKept: false,
    },
    {
      name: "a failed read leaves the record for later",
      clients: { getAgentRun: answer(fail("NETWORK_ERROR", "Can't reach the Bridge")) },
      message: { background: true },
      notice: null,
      recordKept: true,
    },
    {
      name: "paused: resumed, then followed",
      clients: {
        getAgentRun: answer(ok({ state: "Paused", steps: [] })),
        resumeAgentRun: answer(ok({ state: "Running", steps: [] })),
        agentRunStream: () =>
          stream([{ step: step("seed") }, { done: true, finalAnswer: "Done." }]),
      },
      message: { content: "Done.", runStatus: "Success", steps: [step("seed")] },
      notice: "Success",
      recordKept: false,
    },
    {
      name: "paused and the resume fails: nothing else happens",
      clients: {
        getAgentRun: answer(ok({ state: "Paused", steps: [] })),
        resumeAgentRun: answer(fail("BRIDGE_ERROR", "busy")),
      },
      message: { background: true },
      notice: null,
      recordKept: true,
    },
    {
      name: "running: followed",
      clients: {
        getAgentRun: answer(ok({ state: "Running", steps: [step("a")] })),
        agentRunStream: () =>
          stream([{ step: step("a") }, { step: step("b") }, { done: true, status: "Timeout" }]),
      },
      message: { runStatus: "Timeout", steps: [step("a"), step("b")] },
      notice: "Timeout",
      recordKept: false,
    },
    {
      name: "ended in MaxIterations while away",
      clients: {
        getAgentRun: answer(
          ok({ state: "MaxIterations", steps: [step("a")], finalAnswer: "Stopped." }),
        ),
      },
      message: { runStatus: "MaxIterations", content: "Stopped.", steps: [step("a")] },
      notice: "MaxIterations",
      recordKept: false,
    },
    {
      name: "ended with an error after steps: the error is its outcome",
      clients: {
        getAgentRun: answer(ok({ state: "Error", steps: [step("a")], error: "Disk full" })),
      },
      message: { runStatus: "Error", content: "Disk full" },
      notice: "Error",
      recordKept: false,
    },
    {
      name: "ended with an error object before any step: the message carries its text",
      clients: {
        getAgentRun: answer(ok({ state: "Error", steps: [], error: { message: "No provider" } })),
      },
      message: { error: "No provider", steps: [] },
      notice: "Error",
      recordKept: false,
    },
  ];

  it.each(cases)("$name", async ({ clients, message, notice, recordKept }) => {
    storeRun();
    const { store, clients: fakes } = makeStore({ clients });
    store.setState({ lastError: "earlier" });
    await store.getState().resumeBackgroundRun();
    expect(fakes.resumeAgentRun).toHaveBeenCalledTimes(clients.resumeAgentRun ? 1 : 0);
    const shown = runMessage(store);
    expect(shown).toMatchObject({ ...message, timestamp: placeholder.timestamp });
    if (!("background" in message)) expect(shown?.background).toBeUndefined();
    expect(store.getState().backgroundNotice?.status ?? null).toBe(notice);
    expect(localStorage.getItem(KEYS.background) !== null).toBe(recordKept);
    expect(store.getState().backgroundRun).toBeNull();
    expect(store.getState().lastError).toBe("earlier");
    expect(store.getState().threads.t1.messages).toHaveLength(1);
  });

  it("drops the record silently when its thread is gone", async () => {
    storeRun(false);
    const { store, clients } = makeStore();
    await store.getState().resumeBackgroundRun();
    expect(clients.getAgentRun).not.toHaveBeenCalled();
    expect(localStorage.getItem(KEYS.background)).toBeNull();
    expect(store.getState().backgroundNotice).toBeNull();
  });

  it.each([
    ["not JSON", "{run"],
    ["no thread id", JSON.stringify({ runId: "r" })],
    ["a run id that is no text", JSON.stringify({ runId: 7, threadId: "t1" })],
  ])("ignores a stored record that is %s", async (_name, text) => {
    storeThreads([thread("t1", 0)], "t1");
    localStorage.setItem(KEYS.background, text);
    const { store, clients } = makeStore({
      clients: { startAgentRun: async () => fail("X", "not this time") },
    });
    await store.getState().resumeBackgroundRun();
    expect(clients.getAgentRun).not.toHaveBeenCalled();
    expect(store.getState().clearAllHistory()).toBe(true);
  });

  it("picks up once while a pick-up is under way, and gives the receipt once per run", async () => {
    storeRun();
    const { store, clients, onGovernedRunCompleted } = makeStore({
      clients: { getAgentRun: answer(ok({ state: "Success", steps: [step("seed")] })) },
    });
    await Promise.all([
      store.getState().resumeBackgroundRun(),
      store.getState().resumeBackgroundRun(),
    ]);
    expect(clients.getAgentRun).toHaveBeenCalledTimes(1);
    expect(clients.getAgentRun).toHaveBeenCalledWith("run/1");

    localStorage.setItem(KEYS.background, JSON.stringify(record));
    await store.getState().resumeBackgroundRun();
    expect(onGovernedRunCompleted).toHaveBeenCalledTimes(1);
    store.getState().dismissBackgroundNotice();
    expect(store.getState().backgroundNotice).toBeNull();
  });
});
