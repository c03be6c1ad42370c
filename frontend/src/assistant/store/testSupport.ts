import { vi } from "vitest";
import type { BridgeResult } from "../../bridge/envelope.ts";
import type { AgentStep, AiClients, AiContext, AiThread, StreamEvent } from "../types.ts";
import { createAiStore } from "./createAiStore.ts";
import type { AiStorage, AiStoreOptions } from "./types.ts";

// Fakes for the store's tests: scripted streams and answers, a settable clock, one namespace.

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

export interface TestStoreOptions extends Partial<Omit<AiStoreOptions, "clients">> {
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

export function storeThreads(
  threads: AiThread[],
  activeId?: string,
  storage: AiStorage = localStorage,
) {
  storage.setItem(KEYS.threads, JSON.stringify(Object.fromEntries(threads.map((t) => [t.id, t]))));
  if (activeId !== undefined) storage.setItem(KEYS.active, JSON.stringify(activeId));
}

export function storedJson(key: string): unknown {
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
