import { beforeEach, describe, expect, it } from "vitest";
import { FakeIndexedDb, type HeldDatabase } from "./fakeIndexedDb.ts";
import type { ThreadStorageNotice } from "./storageNotices.ts";
import { CONTEXT, flush, makeStore, NAMESPACE, stream } from "./testSupport.ts";

beforeEach(() => localStorage.clear());

const chatting = { clients: { chatStream: () => stream([{ delta: "Sure." }, { done: true }]) } };

// What a newer version left: its own version and a store this one does not know.
const newer = (): HeldDatabase => ({
  version: 7,
  stores: new Map([["conversations", new Map([["c-1", "{}"]])]]),
});

/** One start of the program on the engine's databases: what it holds and what it said. */
async function start(engine: FakeIndexedDb, ask?: string) {
  const { store } = makeStore({
    ...chatting,
    threadDatabase: undefined,
    indexedDB: engine.asFactory(),
  });
  const said: ThreadStorageNotice[] = [];
  store.threadStorage.onNotice((notice) => said.push(notice));
  await store.threadStorage.hydrated;
  if (ask !== undefined) await store.getState().submit(ask, CONTEXT);
  await store.threadStorage.settled();
  await flush();
  const contents = Object.values(store.getState().threads).flatMap((thread) =>
    thread.messages.map((message) => message.content),
  );
  return { said, contents };
}

describe("a thread database that cannot be opened", () => {
  it.each([
    {
      name: "left by a newer version: untouched, the threads kept apart",
      found: newer,
      deleteFails: false,
      first: ["newer-database"],
      again: ["newer-database"],
    },
    {
      name: "damaged: removed and made anew",
      found: (): HeldDatabase => ({ version: 1, stores: new Map(), damaged: true }),
      deleteFails: false,
      first: ["database-replaced"],
      again: [],
    },
    {
      name: "damaged, and its files cannot be removed: the threads kept apart",
      found: (): HeldDatabase => ({ version: 1, stores: new Map(), damaged: true }),
      deleteFails: true,
      first: ["database-unopened"],
      again: ["database-unopened"],
    },
  ])("$name; new conversations survive a restart", async ({ found, deleteFails, first, again }) => {
    const engine = new FakeIndexedDb();
    engine.databases.set(NAMESPACE, found());
    engine.deleteFails = deleteFails;
    const before = await start(engine, "Which tables are there?");
    expect(before.said).toEqual(first);
    const after = await start(engine);
    expect(after.contents).toEqual(["Which tables are there?", "Sure."]);
    expect(after.said).toEqual(again);
  });

  it("never deletes, upgrades nor writes a newer version's database", async () => {
    const engine = new FakeIndexedDb();
    engine.databases.set(NAMESPACE, newer());
    await start(engine, "Which tables are there?");
    await start(engine, "And the keys?");
    expect(engine.calls.every((call) => call === `open ${NAMESPACE} 1`)).toBe(true);
    expect(engine.databases.get(NAMESPACE)).toEqual(newer());
  });

  it("says nothing of a database it opens, new or found", async () => {
    const engine = new FakeIndexedDb();
    expect((await start(engine, "Which tables are there?")).said).toEqual([]);
    const after = await start(engine);
    expect(after.said).toEqual([]);
    expect(after.contents).toEqual(["Which tables are there?", "Sure."]);
    expect(localStorage.length).toBe(0);
  });
});
