import { beforeEach, vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { AgentStep, AiClients, AiContext, AiThread, StreamEvent } from "../types.ts";
import { createAiStore, type ThreadStoreOptions } from "./createAiStore.ts";
import type { RowChange, StoredRows, ThreadDatabase } from "./threadDatabase.ts";
import type { AiStorage } from "./types.ts";

// Fakes for the store's tests: scripted streams and answers, a settable clock, one namespace,
// and the device's thread database, emptied before each test.

export const NAMESPACE = "test-ai";
export const KEYS = {
  threads: `${NAMESPACE}-threads`,
  active: `${NAMESPACE}-active-thread`,
  background: `${NAMESPACE}-background-run`,
};
export const START_MS = Date.parse("2026-06-01T12:00:00.000Z");
export const DAY_MS = 86_400_000;
export const CONTEXT: AiContext = { ambient: { product: "corvane", route: "/" }, pins: [] };

/** A stream yielding the events, then failing with the error when one is given. */
export function stream(events: StreamEvent[], failure?: unknown): AsyncIterable<StreamEvent> {
  return {
    async *[Symbol.asyncIterator]() {
      for (const event of events) {
        await Promise.resolve();
        yield event;
      }
      if (failure !== undefined) throw failure;
    },
  };
}

/** A finished step of one tool call. */
export const step = (tool: string): AgentStep => ({
  toolCalls: [{ tool, arguments: "{}", result: "done" }],
});

export const ok = (data: unknown): BridgeResult<unknown> => ({ success: true, data });
export const fail = (code: string, message: string): BridgeResult<unknown> => ({
  success: false,
  error: { code, message },
});

const unused = () => {
  throw new Error("not scripted");
};

export function fakeClients(scripted: Partial<AiClients> = {}) {
  return {
    chatStream: vi.fn(scripted.chatStream ?? unused),
    agentStream: vi.fn(scripted.agentStream ?? unused),
    runAgent: vi.fn(scripted.runAgent ?? unused),
    startAgentRun: vi.fn(scripted.startAgentRun ?? unused),
    agentRunStream: vi.fn(scripted.agentRunStream ?? unused),
    getAgentRun: vi.fn(scripted.getAgentRun ?? unused),
    resumeAgentRun: vi.fn(scripted.resumeAgentRun ?? unused),
  };
}

/** A thread database in memory, answering at once unless told to wait. */
export class MemoryThreadDatabase implements ThreadDatabase {
  rows = new Map<string, unknown>();
  active: unknown = undefined;
  /** Every write that went through. */
  writes: RowChange[] = [];
  /** A write that would make the rows hold more characters than this is refused as full. */
  limit = Infinity;
  /** While set, reads answer when it settles; writes answer later too. */
  gate: Promise<void> | null = null;

  reset() {
    Object.assign(this, new MemoryThreadDatabase());
  }

  read(): StoredRows | Promise<StoredRows> {
    const rows = () => ({ threads: [...this.rows], active: this.active });
    return this.gate === null ? rows() : this.gate.then(rows);
  }

  write(change: RowChange): void | Promise<void> {
    const next = change.clear ? new Map<string, unknown>() : new Map(this.rows);
    for (const id of change.remove) next.delete(id);
    for (const [id, json] of change.put) next.set(id, json);
    const size = [...next.values()].reduce<number>((sum, value) => sum + String(value).length, 0);
    const apply = () => {
      if (size > this.limit)
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      this.rows = next;
      if (change.clear) this.active = undefined;
      if (change.active !== undefined) this.active = change.active ?? undefined;
      this.writes.push(change);
    };
    if (this.gate === null) return apply();
    return this.gate.then(apply);
  }

  /** The stored threads as one map, as they would be read. */
  map(): Record<string, unknown> | null {
    if (this.rows.size === 0) return null;
    return Object.fromEntries(
      [...this.rows].map(([id, value]) => [id, JSON.parse(String(value)) as unknown]),
    );
  }
}

/** The thread database of the test's device. */
export const device = new MemoryThreadDatabase();
beforeEach(() => device.reset());

export interface TestStoreOptions extends Partial<Omit<ThreadStoreOptions, "clients">> {
  clients?: Partial<AiClients>;
}

/** A store on the test namespace with a clock the test moves through `clock.ms`. */
export function makeStore(options: TestStoreOptions = {}) {
  const clock = { ms: START_MS };
  let seed = 7;
  const clients = fakeClients(options.clients);
  const hooks = {
    onCreateThread: vi.fn(options.onCreateThread ?? (() => {})),
    onGovernedRunCompleted: vi.fn(options.onGovernedRunCompleted ?? (() => {})),
  };
  const store = createAiStore({
    product: "Corvane",
    storageNamespace: NAMESPACE,
    threadDatabase: device,
    now: () => clock.ms,
    random: () => {
      seed = (seed * 48271) % 2147483647;
      return seed / 2147483647;
    },
    ...options,
    ...hooks,
    clients,
  });
  return { store, clients, clock, ...hooks };
}

/** A stored thread last changed the given number of days before the start instant. */
export function thread(id: string, daysOld: number, extra: Partial<AiThread> = {}): AiThread {
  const at = new Date(START_MS - daysOld * DAY_MS).toISOString();
  return {
    id,
    title: id,
    mode: "ask",
    messages: [],
    createdAt: at,
    updatedAt: at,
    archived: false,
    ...extra,
  };
}

/** Threads on the device: in its thread database, or where earlier versions kept them. */
export function storeThreads(threads: AiThread[], activeId?: string, storage?: AiStorage) {
  if (storage !== undefined) {
    const map = Object.fromEntries(threads.map((t) => [t.id, t]));
    storage.setItem(KEYS.threads, JSON.stringify(map));
    if (activeId !== undefined) storage.setItem(KEYS.active, JSON.stringify(activeId));
    return;
  }
  for (const each of threads) device.rows.set(each.id, JSON.stringify(each));
  if (activeId !== undefined) device.active = activeId;
}

/** What the device holds under a key: the threads and the active id from its database. */
export function storedJson(key: string): unknown {
  if (key === KEYS.threads) return device.map();
  if (key === KEYS.active) return device.active ?? null;
  const text = localStorage.getItem(key);
  return text === null ? null : JSON.parse(text);
}

export function storedThreadIds(): string[] {
  return Object.keys((storedJson(KEYS.threads) as Record<string, unknown> | null) ?? {});
}

/** Lets every pending answer and stream event be handled. */
export async function flush() {
  for (let round = 0; round < 20; round += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
