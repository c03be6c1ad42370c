import { beforeEach, describe, expect, it } from "vitest";
import { DEFAULT_HISTORY_POLICY } from "./policy.ts";
import {
  CONTEXT,
  DAY_MS,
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

describe("thread operations", () => {
  it("creates a thread with the active posture, clears the pins and makes it active", () => {
    const { store, onCreateThread } = makeStore();
    store.getState().setMode("guide");
    store.setState({ lastError: "old" });
    const id = store.getState().createThread();
    const state = store.getState();
    expect(state.activeThreadId).toBe(id);
    expect(state.threads[id]).toMatchObject({
      mode: "guide",
      title: "New thread",
      archived: false,
    });
    expect(onCreateThread).toHaveBeenCalledTimes(1);
    expect(state.lastError).toBeNull();
    expect(storedJson(KEYS.active)).toBe(id);
    expect(storedThreadIds()).toHaveLength(2);
  });

  it("names a thread by its first message only", async () => {
    const { store } = makeStore({ clients: { chatStream: () => stream([{ done: true }]) } });
    await store.getState().submit("  Which tables\nhave keys? ", CONTEXT);
    await store.getState().submit("And which not?", CONTEXT);
    expect(store.getState().getActiveThread().title).toBe("Which tables have keys?");
    store.getState().clearCurrent();
    expect(store.getState().getActiveThread()).toMatchObject({ title: "New thread", messages: [] });
  });

  it("switches, archives and unarchives", () => {
    storeThreads([thread("a", 3), thread("b", 2), thread("c", 1)], "c");
    const { store, clock } = makeStore();
    const actions = store.getState();
    actions.switchThread("missing");
    expect(store.getState().activeThreadId).toBe("c");
    actions.switchThread("a");
    expect(store.getState().activeThreadId).toBe("a");

    clock.ms = START_MS + DAY_MS;
    actions.archiveThread("b");
    expect(store.getState().threads.b).toMatchObject({
      archived: true,
      updatedAt: new Date(clock.ms).toISOString(),
    });
    expect(store.getState().activeThreadId).toBe("a");
    actions.archiveThread("a");
    expect(store.getState().activeThreadId).toBe("c");
    actions.archiveThread("c");
    const fresh = store.getState().activeThreadId;
    expect(["a", "b", "c"]).not.toContain(fresh);
    expect(store.getState().threads[fresh].mode).toBe("ask");

    actions.unarchiveThread("b");
    expect(store.getState().threads.b.archived).toBe(false);
    expect((storedJson(KEYS.threads) as Record<string, { archived: boolean }>).b.archived).toBe(
      false,
    );
  });

  it("changes the posture without touching the time or storage", () => {
    storeThreads([thread("a", 1)], "a");
    const { store } = makeStore();
    store.getState().setMode("run");
    expect(store.getState().threads.a).toMatchObject({
      mode: "run",
      updatedAt: thread("a", 1).updatedAt,
    });
    expect((storedJson(KEYS.threads) as Record<string, { mode: string }>).a.mode).toBe("ask");
    store.getState().switchThread("a");
    expect((storedJson(KEYS.threads) as Record<string, { mode: string }>).a.mode).toBe("run");
  });

  it("answers an unsaved new thread when the active id names none", () => {
    const { store } = makeStore();
    store.setState({ activeThreadId: "gone" });
    const active = store.getState().getActiveThread();
    expect(active).toMatchObject({ title: "New thread", mode: "ask", messages: [] });
    expect(store.getState().threads[active.id]).toBeUndefined();
  });

  it("starts one new thread with the active posture when a policy keeps none", () => {
    storeThreads([thread("old", 40, { mode: "explain" })], "old");
    const { store } = makeStore();
    store.getState().setHistoryPolicy({ retentionDays: 30, maxThreads: 10 });
    const { threads, activeThreadId, historyPolicy } = store.getState();
    expect(Object.keys(threads)).toEqual([activeThreadId]);
    expect(threads[activeThreadId].mode).toBe("explain");
    expect(historyPolicy).toEqual({ retentionDays: 30, maxThreads: 10 });
  });
});

describe("clearing and exporting history", () => {
  it("refuses to clear while a background record is stored", () => {
    storeThreads([thread("a", 1)], "a");
    localStorage.setItem(
      KEYS.background,
      JSON.stringify({ runId: "r1", threadId: "a", messageId: "m" }),
    );
    const { store } = makeStore();
    expect(store.getState().clearAllHistory()).toBe(false);
    expect(Object.keys(store.getState().threads)).toEqual(["a"]);
    expect(storedThreadIds()).toEqual(["a"]);
  });

  it("clears to one new thread and drops the notice", () => {
    storeThreads([thread("a", 1, { mode: "guide" }), thread("b", 2)], "a");
    const { store } = makeStore();
    store.setState({
      lastError: "x",
      backgroundNotice: { runId: "r", threadId: "a", status: "Success" },
    });
    expect(store.getState().clearAllHistory()).toBe(true);
    const { threads, activeThreadId, lastError, backgroundNotice } = store.getState();
    expect(Object.keys(threads)).toEqual([activeThreadId]);
    expect(threads[activeThreadId].mode).toBe("guide");
    expect({ lastError, backgroundNotice }).toEqual({ lastError: null, backgroundNotice: null });
    expect(storedThreadIds()).toEqual([activeThreadId]);
  });

  it("exports every thread newest first with the policy", () => {
    storeThreads([thread("a", 5), thread("b", 1, { archived: true }), thread("c", 3)], "a");
    const { store } = makeStore();
    store.getState().setHistoryPolicy({ retentionDays: 90, maxThreads: 200 });
    const exported = store.getState().exportHistory();
    expect(exported).toEqual({
      exportVersion: 1,
      exportedAt: new Date(START_MS).toISOString(),
      product: "Corvane",
      scope: "device-product",
      phiWarning:
        "This export can contain PHI and message content. Store and share it according to your organization policy.",
      policy: { retentionDays: 90, maxThreads: 200 },
      threads: [thread("b", 1, { archived: true }), thread("c", 3), thread("a", 5)],
    });
    expect(makeStore().store.getState().exportHistory().policy).toEqual(DEFAULT_HISTORY_POLICY);
  });
});
