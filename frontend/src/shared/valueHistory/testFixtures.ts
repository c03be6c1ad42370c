import type { HistoryStorage } from "./valueHistory.ts";

// Shared fixtures of the value history's tests.

export interface MemoryStorage extends HistoryStorage {
  items: Map<string, string>;
  writes: number;
  failWrites: boolean;
}

export function memoryStorage(initial: Record<string, string> = {}): MemoryStorage {
  const items = new Map(Object.entries(initial));
  const storage: MemoryStorage = {
    items,
    writes: 0,
    failWrites: false,
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => {
      if (storage.failWrites) throw new Error("quota exceeded");
      storage.writes += 1;
      items.set(key, value);
    },
    removeItem: (key) => {
      items.delete(key);
    },
  };
  return storage;
}

/** The n-th fixed version-4 UUID. */
export function uuid(n: number): string {
  return `00000000-0000-4000-8000-${n.toString(16).padStart(12, "0")}`;
}

/** Answers uuid(1), uuid(2), ... in turn. */
export function sequentialIds(start = 1): () => string {
  let next = start;
  return () => uuid(next++);
}

/** A clock that reads `clock.now`, settable by the test. */
export function settableClock(iso = "2026-01-02T03:04:05.000Z") {
  const clock = { now: new Date(iso), read: () => new Date(clock.now) };
  return clock;
}

export const HISTORY_KEY = "aldrem:corvane:paid-value-history-v1";

/** A valid cohort-export receipt in written key order; `overrides` replace top-level keys. */
export function cohortReceipt(overrides: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    schemaVersion: 1,
    contractVersion: "2026-08-paid-value.v1",
    eventId: uuid(100),
    occurredAt: "2026-01-02T03:04:05.000Z",
    event: "corvane/paid_cohort_exported",
    distinctId: uuid(101),
    workspaceId: uuid(102),
    properties: {
      surface: "desktop",
      format: "fhir",
      aldremContractVersion: "2026-08-paid-value.v1",
      aldremProduct: "corvane",
      aldremValueMoment: "first",
    },
    ...overrides,
  };
}
