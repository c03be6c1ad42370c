import { beforeEach, describe, expect, it } from "vitest";
import { FakeIndexedDb } from "./fakeIndexedDb.ts";
import { readThreadsAhead } from "./threadDatabase.ts";
import { CONTEXT, makeStore, NAMESPACE, stream } from "./testSupport.ts";

beforeEach(() => localStorage.clear());

const chatting = { clients: { chatStream: () => stream([{ delta: "Sure." }, { done: true }]) } };

// One sequence for every start, so that each start makes ids of its own, as the program's do.
let seed = 11;
const random = () => {
  seed = (seed * 48271) % 2147483647;
  return seed / 2147483647;
};

/** A store on the engine's IndexedDB; it answers once its stored threads are in. */
async function started(engine: FakeIndexedDb) {
  const { store } = makeStore({
    ...chatting,
    threadDatabase: undefined,
    indexedDB: engine.asFactory(),
    random,
  });
  await store.threadStorage.hydrated;
  return store;
}

/** An engine whose database holds one conversation. */
async function engineWithThread() {
  const engine = new FakeIndexedDb();
  const first = await started(engine);
  await first.getState().submit("Which tables?", CONTEXT);
  await first.threadStorage.settled();
  engine.calls = [];
  return engine;
}

const contents = (store: Awaited<ReturnType<typeof started>>) =>
  Object.values(store.getState().threads).flatMap((thread) =>
    thread.messages.map((message) => message.content),
  );

describe("rows read ahead of the store", () => {
  it("are the store's: the database is opened once, and the store holds them", async () => {
    const engine = await engineWithThread();
    readThreadsAhead(NAMESPACE, engine.asFactory());
    const store = await started(engine);
    expect(engine.calls).toEqual([`open ${NAMESPACE} 1`]);
    expect(contents(store)).toEqual(["Which tables?", "Sure."]);
    // The connection read ahead writes the store's changes too.
    await store.getState().submit("And rows?", CONTEXT);
    await store.threadStorage.settled();
    await store.threadStorage.settled();
    expect(contents(await started(engine))).toEqual([
      "Which tables?",
      "Sure.",
      "And rows?",
      "Sure.",
    ]);
  });

  it.each([
    { name: "under another name", aheadName: "other", sameEngine: true },
    { name: "on another engine", aheadName: NAMESPACE, sameEngine: false },
  ])("are not taken by a store $name", async ({ aheadName, sameEngine }) => {
    const engine = await engineWithThread();
    const elsewhere = new FakeIndexedDb();
    readThreadsAhead(aheadName, sameEngine ? engine.asFactory() : elsewhere.asFactory());
    const store = await started(engine);
    expect(contents(store)).toEqual(["Which tables?", "Sure."]);
    expect([...engine.calls, ...elsewhere.calls]).toHaveLength(2);
  });
});
