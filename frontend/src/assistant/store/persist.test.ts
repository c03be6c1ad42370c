import { beforeEach, describe, expect, it } from "vitest";
import type { AiStorage } from "./types.ts";
import { DEFAULT_HISTORY_POLICY } from "./policy.ts";
import {
  CONTEXT,
  device,
  KEYS,
  makeStore,
  ok,
  START_MS,
  stream,
  storedJson,
  storedThreadIds,
  storeThreads,
  thread,
} from "./testSupport.ts";

beforeEach(() => localStorage.clear());

describe("loading and persisting", () => {
  it("keeps what a wider policy keeps until the user's policy is applied", () => {
    const threads = Array.from({ length: 80 }, (_, index) => thread(`t${index}`, index));
    storeThreads(threads, "t0");
    const { store } = makeStore();
    expect(Object.keys(store.getState().threads)).toHaveLength(80);
    expect(store.getState().historyPolicy).toEqual(DEFAULT_HISTORY_POLICY);

    store.getState().createThread();
    expect(storedThreadIds()).toHaveLength(81);
    expect(storedThreadIds()).toContain("t60");

    store.getState().setHistoryPolicy(DEFAULT_HISTORY_POLICY);
    const kept = storedThreadIds();
    expect(kept).toHaveLength(32); // t0 to t30 and the new one

    expect(kept).toContain("t30");
    expect(kept).not.toContain("t31");
    expect(Object.keys(store.getState().threads)).toHaveLength(32);
  });

  it("drops the oldest of 51 threads under the default policy", () => {
    storeThreads(Array.from({ length: 51 }, (_, index) => thread(`t${index}`, index / 10)));
    const { store } = makeStore();
    store.getState().setHistoryPolicy(DEFAULT_HISTORY_POLICY);
    expect(storedThreadIds()).toHaveLength(50);
    expect(storedThreadIds()).not.toContain("t50");
  });

  it("makes the newest thread active when the stored active one was pruned at load", () => {
    storeThreads([thread("old", 120), thread("newer", 3), thread("newest", 1)], "old");
    const { store } = makeStore();
    expect(store.getState().activeThreadId).toBe("newest");
    expect(store.getState().threads.old).toBeUndefined();
  });

  it("writes nothing at load and starts with one new thread on empty storage", () => {
    const { store } = makeStore();
    const { threads, activeThreadId } = store.getState();
    expect(Object.keys(threads)).toEqual([activeThreadId]);
    expect(threads[activeThreadId]).toMatchObject({ title: "New thread", mode: "ask" });
    expect(activeThreadId).toMatch(/^t-\d+-[0-9a-z]{6}$/);
    expect(localStorage.length).toBe(0);
    expect(device.writes).toEqual([]);
  });

  it("keeps nothing in storage under a 0 policy while the conversation goes on", async () => {
    const { store } = makeStore({
      clients: { chatStream: () => stream([{ delta: "hi" }, { done: true }]) },
    });
    store.getState().createThread();
    expect(storedJson(KEYS.threads)).not.toBeNull();

    store.getState().setHistoryPolicy({ retentionDays: 0, maxThreads: 50 });
    expect(storedJson(KEYS.threads)).toBeNull();
    expect(storedJson(KEYS.active)).toBeNull();
    await store.getState().submit("hello", CONTEXT);
    expect(store.getState().getActiveThread().messages).toHaveLength(2);
    expect(storedJson(KEYS.threads)).toBeNull();

    const restarted = makeStore().store.getState();
    expect(Object.values(restarted.threads)).toHaveLength(1);
    expect(restarted.getActiveThread().messages).toEqual([]);
  });

  it("normalises stored postures", () => {
    storeThreads([
      thread("a", 1, { mode: "triage" as never }),
      thread("b", 2, { mode: "agent" as never }),
      thread("c", 3, { mode: "shout" as never }),
    ]);
    const { threads } = makeStore().store.getState();
    expect([threads.a.mode, threads.b.mode, threads.c.mode]).toEqual(["explain", "run", "ask"]);
  });
});

describe("junk in storage", () => {
  const valid = thread("valid", 1, {
    messages: [{ id: "m1", role: "user", content: "hi", timestamp: START_MS.toString() }],
  });
  const cases: [string, string][] = [
    ["not JSON", "{nope"],
    ["a list", "[1, 2]"],
    ["a text", '"threads"'],
  ];
  it.each(cases)("a thread map that is %s reads as empty", (_name, text) => {
    localStorage.setItem(KEYS.threads, text);
    localStorage.setItem(KEYS.active, "{junk");
    const { store } = makeStore();
    expect(Object.values(store.getState().threads)).toHaveLength(1);
    expect(() => store.getState().createThread()).not.toThrow();
  });

  it("keeps every valid thread beside junk entries and junk messages", () => {
    localStorage.setItem(
      KEYS.threads,
      JSON.stringify({
        valid: { ...valid, messages: [...valid.messages, { id: 5 }, null] },
        noMessages: { ...thread("noMessages", 1), messages: "none" },
        noTitle: { ...thread("noTitle", 1), title: undefined },
        number: 42,
      }),
    );
    const { threads } = makeStore().store.getState();
    expect(Object.keys(threads)).toEqual(["valid"]);
    expect(threads.valid.messages).toEqual(valid.messages);
  });

  it("leaves out junk rows and rows past the widest policy, removed by the next write", () => {
    device.rows.set("bad", "{nope");
    device.rows.set("number", 42);
    device.rows.set("old", JSON.stringify(thread("old", 120)));
    device.rows.set("valid", JSON.stringify(valid));
    device.active = 7;
    const { store } = makeStore();
    expect(Object.keys(store.getState().threads)).toEqual(["valid"]);
    expect(store.getState().activeThreadId).toBe("valid");
    const added = store.getState().createThread();
    expect([...device.rows.keys()].sort()).toEqual([added, "valid"].sort());
    expect(device.active).toBe(added);
  });

  it("ignores a storage that throws on every read and write", async () => {
    const throwing: AiStorage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("full");
      },
      removeItem: () => {
        throw new Error("denied");
      },
    };
    const { store } = makeStore({
      storage: throwing,
      clients: {
        chatStream: () => stream([{ delta: "fine" }, { done: true }]),
        startAgentRun: async () => ok({ runId: "r1" }),
        agentRunStream: () => stream([{ done: true }]),
      },
    });
    await store.getState().submit("hello", CONTEXT);
    await store.getState().submitAgentBackground("run", CONTEXT);
    await store.getState().resumeBackgroundRun();
    store.getState().setHistoryPolicy(DEFAULT_HISTORY_POLICY);
    expect(store.getState().clearAllHistory()).toBe(true);
    expect(store.getState().lastError).toBeNull();
  });
});

describe("connection strings", () => {
  const secret = "Host=db.internal;Username=app;Password=hunter2";
  const seedTarget = {
    summary: "staging",
    fingerprint: "fp",
    writeStrategy: "insert",
    syntheticPrefix: "syn_",
    totalRowEstimate: 10,
    destructiveReplacementAuthorized: false as const,
    connectionString: secret,
    provider: "postgres",
    tableEstimates: [],
  };
  const step = {
    toolCalls: [
      {
        tool: "seed",
        arguments: JSON.stringify({ target: { connectionString: "other-secret" }, rows: 3 }),
        result: JSON.stringify({ ok: true, CONNECTION_STRING: "x", echo: `used ${secret}` }),
        verification: `checked ${secret}`,
      },
    ],
  };

  it("never reach storage or the export; the memory copy keeps them", async () => {
    const { store } = makeStore({
      clients: {
        agentStream: () =>
          stream([{ step }, { done: true, status: "Success", finalAnswer: `seeded ${secret}` }]),
      },
    });
    await store.getState().submitAgent("seed it", CONTEXT, {
      approvedPlan: [`seed into ${secret}`],
      seedTarget,
    });
    const written = JSON.stringify([storedJson(KEYS.threads), store.getState().exportHistory()]);
    for (const leaked of ["hunter2", "other-secret", '"x"']) expect(written).not.toContain(leaked);
    expect(written).toContain("[redacted]");
    expect(written).toContain("rows");

    const memory = store.getState().getActiveThread().messages[1];
    expect(memory.content).toBe(`seeded ${secret}`);
    expect(memory.steps).toEqual([step]);
  });

  it("are taken out of threads written before the page sent them", async () => {
    const { store } = makeStore({
      clients: {
        chatStream: () => stream([{ delta: "noted" }, { done: true }]),
        agentStream: () => stream([{ done: true, status: "Success", finalAnswer: "seeded" }]),
      },
    });
    await store.getState().submit(`my target is ${secret}`, CONTEXT);
    // Its credentials are redacted at once; the rest of it once it went with a seed target.
    expect(JSON.stringify(storedJson(KEYS.threads))).toContain("Password=");
    await store.getState().createThread();
    await store.getState().submitAgent("seed it", CONTEXT, { approvedPlan: [], seedTarget });
    expect(JSON.stringify(storedJson(KEYS.threads))).not.toContain("Password=");
  });
});
