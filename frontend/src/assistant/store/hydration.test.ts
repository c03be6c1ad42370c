import { beforeEach, describe, expect, it } from "vitest";
import { deferred } from "../../test/async.ts";
import {
  CONTEXT,
  device,
  KEYS,
  makeStore,
  ok,
  START_MS,
  storedJson,
  storedThreadIds,
  storeThreads,
  stream,
  thread,
} from "./testSupport.ts";

beforeEach(() => localStorage.clear());

/** The device's database answers only when the test opens the gate. */
function slowDevice() {
  const gate = deferred<void>();
  device.gate = gate.promise;
  return async () => {
    gate.resolve();
    await device.gate;
    device.gate = null;
  };
}

describe("while the stored threads are read", () => {
  it("writes nothing, and keeps what the user typed beside the stored threads", async () => {
    storeThreads([thread("a", 1), thread("b", 2)], "b");
    const open = slowDevice();
    const { store } = makeStore({
      clients: { chatStream: () => stream([{ delta: "Typed early." }, { done: true }]) },
    });
    await store.getState().submit("before the read", CONTEXT);
    const typed = store.getState().activeThreadId;
    store.getState().createThread();
    store.getState().switchThread(typed);
    expect(device.writes).toEqual([]);

    await open();
    await store.threadStorage.hydrated;
    const { threads, activeThreadId } = store.getState();
    expect(Object.keys(threads)).toHaveLength(4);
    expect(activeThreadId).toBe(typed);
    expect(threads[typed].messages.map((message) => message.content)).toEqual([
      "before the read",
      "Typed early.",
    ]);
    await store.threadStorage.settled();
    expect(storedThreadIds()).toHaveLength(4);
    expect(storedJson(KEYS.active)).toBe(typed);
    expect(device.writes).toHaveLength(1);
  });

  it("shows the stored active thread when nothing was said meanwhile, in the posture chosen", async () => {
    storeThreads([thread("a", 1), thread("b", 2)], "b");
    const open = slowDevice();
    const { store } = makeStore();
    const placeholder = store.getState().activeThreadId;
    store.getState().setMode("explain");
    await open();
    await store.threadStorage.hydrated;
    const { threads, activeThreadId } = store.getState();
    expect(Object.keys(threads).sort()).toEqual(["a", "b"]);
    expect(threads[placeholder]).toBeUndefined();
    expect(activeThreadId).toBe("b");
    expect(threads.b.mode).toBe("explain");
    await store.threadStorage.settled();
    expect(device.writes).toEqual([]);
  });

  it("keeps the one new thread when nothing is stored", async () => {
    const open = slowDevice();
    const { store } = makeStore();
    const before = store.getState().threads;
    await open();
    await store.threadStorage.hydrated;
    expect(store.getState().threads).toBe(before);
  });

  it.each([
    [
      "clearing the history drops them",
      (store: ReturnType<typeof makeStore>["store"]) => store.getState().clearAllHistory(),
      [] as string[],
    ],
    [
      "a policy set meanwhile prunes them",
      (store: ReturnType<typeof makeStore>["store"]) =>
        store.getState().setHistoryPolicy({ retentionDays: 7, maxThreads: 50 }),
      ["a"],
    ],
  ])("%s", async (_name, act, kept) => {
    storeThreads([thread("a", 1), thread("old", 20)], "old");
    const open = slowDevice();
    const { store } = makeStore();
    act(store);
    await open();
    await store.threadStorage.settled();
    const ids = Object.keys(store.getState().threads);
    expect(ids.filter((id) => id === "a" || id === "old")).toEqual(kept);
    expect(storedThreadIds().sort()).toEqual(ids.sort());
  });

  it("picks up a stored background run only once its thread is there", async () => {
    storeThreads([thread("t1", 0)], "t1");
    localStorage.setItem(
      KEYS.background,
      JSON.stringify({ runId: "r1", threadId: "t1", messageId: "m-run" }),
    );
    const open = slowDevice();
    const { store, clients } = makeStore({
      clients: {
        getAgentRun: async () => ok({ state: "Success", steps: [], finalAnswer: "Done." }),
      },
    });
    const picked = store.getState().resumeBackgroundRun();
    expect(clients.getAgentRun).not.toHaveBeenCalled();
    await open();
    await picked;
    expect(clients.getAgentRun).toHaveBeenCalledWith("r1");
    expect(store.getState().threads.t1.messages.at(-1)).toMatchObject({ content: "Done." });
    expect(store.getState().backgroundNotice).toMatchObject({ runId: "r1", status: "Success" });
  });

  it("reads a database that fails as empty", async () => {
    device.gate = Promise.reject(new Error("gone"));
    const { store } = makeStore();
    await store.threadStorage.hydrated;
    expect(Object.values(store.getState().threads)).toHaveLength(1);
    expect(store.getState().getActiveThread().createdAt).toBe(new Date(START_MS).toISOString());
  });
});
