import { describe, expect, it, vi } from "vitest";
import {
  cohortReceipt,
  HISTORY_KEY,
  memoryStorage,
  sequentialIds,
  settableClock,
  uuid,
  type MemoryStorage,
} from "./testFixtures.ts";
import {
  createPaidValueHistory,
  type DeleteRequest,
  type PaidValueHistoryOptions,
} from "./valueHistory.ts";

const COHORT = "corvane/paid_cohort_exported";
const RUN = "corvane/paid_automation_run_completed";
const SQL_EXPORT = { surface: "desktop", format: "sql" };

function setup(
  storage: MemoryStorage = memoryStorage(),
  options: Partial<PaidValueHistoryOptions> = {},
) {
  const clock = settableClock();
  const history = createPaidValueHistory({
    namespace: "corvane",
    storage,
    idFactory: sequentialIds(),
    clock: clock.read,
    ...options,
  });
  return { history, storage, clock };
}

function storedDocument(storage: MemoryStorage) {
  return JSON.parse(storage.items.get(HISTORY_KEY) ?? "null");
}

function storedEventIds(storage: MemoryStorage): string[] {
  return storedDocument(storage).receipts.map((r: { eventId: string }) => r.eventId);
}

describe("createPaidValueHistory", () => {
  it.each(["", "Corvane", "1corvane", "corvane:x", "-corvane", "c".repeat(41)])(
    "refuses the namespace %j",
    (namespace) => {
      expect(() => setup(memoryStorage(), { namespace })).toThrow(
        "paid-value history namespace must be a stable lowercase key",
      );
    },
  );

  it.each(["c", "corvane", "my-product-2", "c".repeat(40)])(
    "takes the namespace %j",
    (namespace) => {
      expect(() => setup(memoryStorage(), { namespace })).not.toThrow();
    },
  );

  it("refuses an id factory that makes no opaque UUID", () => {
    expect(() => setup(memoryStorage(), { idFactory: () => "device-1" })).toThrow(
      "paid-value history idFactory must return an opaque UUID",
    );
  });

  it("makes version-4 ids by default", () => {
    const { history } = setup(memoryStorage(), { idFactory: undefined });
    const { distinctId, workspaceId } = history.getIdentity();
    expect(distinctId).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-/);
    expect(workspaceId).not.toBe(distinctId);
  });
});

describe("loading", () => {
  it.each(["not json", "[]", "null", '{"receipts":"x"}'])("treats %j as empty", (text) => {
    const storage = memoryStorage({ [HISTORY_KEY]: text });
    const { history } = setup(storage);
    expect(history.getSnapshot()).toEqual([]);
    expect(history.getIdentity()).toEqual({ distinctId: uuid(1), workspaceId: uuid(2) });
    expect(history.record(COHORT, SQL_EXPORT).ok).toBe(true);
    expect(storedDocument(storage).receipts).toHaveLength(1);
  });

  it("keeps a valid stored id, replaces a bad one, and writes them only with a write", () => {
    const stored = JSON.stringify({
      schemaVersion: 1,
      identity: { distinctId: uuid(50), workspaceId: "workspace-7" },
      receipts: [],
    });
    const storage = memoryStorage({ [HISTORY_KEY]: stored });
    const { history } = setup(storage);
    const identity = { distinctId: uuid(50), workspaceId: uuid(1) };
    expect(history.getIdentity()).toEqual(identity);
    expect(storage.items.get(HISTORY_KEY)).toBe(stored);
    history.record(RUN, { surface: "automation", outcome: "passed" });
    expect(storedDocument(storage).identity).toEqual(identity);
  });

  it("drops failing receipts and keeps the first of each eventId", () => {
    const first = cohortReceipt({ occurredAt: "2026-01-01T00:00:00.000Z" });
    const again = cohortReceipt({ occurredAt: "2026-03-01T00:00:00.000Z" });
    const broken = cohortReceipt({ eventId: uuid(7), occurredAt: "2026-01-02T03:04:05Z" });
    const storage = memoryStorage({
      [HISTORY_KEY]: JSON.stringify({ schemaVersion: 1, receipts: [first, broken, again] }),
    });
    const { history } = setup(storage);
    expect(history.getSnapshot()).toEqual([first]);
  });
});

describe("record", () => {
  it("builds the receipt from the factory, the clock and the identity", () => {
    const { history, storage } = setup();
    const answer = history.record(RUN, { surface: "automation", outcome: "warnings" });
    const receipt = {
      schemaVersion: 1,
      contractVersion: "2026-08-paid-value.v1",
      eventId: uuid(3),
      occurredAt: "2026-01-02T03:04:05.000Z",
      event: RUN,
      distinctId: uuid(1),
      workspaceId: uuid(2),
      properties: {
        surface: "automation",
        outcome: "warnings",
        aldremContractVersion: "2026-08-paid-value.v1",
        aldremProduct: "corvane",
        aldremValueMoment: "repeat",
      },
    };
    expect(answer).toEqual({ ok: true, receipt, duplicate: false });
    const document = {
      schemaVersion: 1,
      identity: { distinctId: uuid(1), workspaceId: uuid(2) },
      receipts: [receipt],
    };
    expect(storage.items.get(HISTORY_KEY)).toBe(JSON.stringify(document));
  });

  it.each<[string, string, Record<string, unknown>, string]>([
    ["an unknown event", "corvane/other", SQL_EXPORT, "paid-value receipt event is unknown"],
    [
      "a missing property",
      COHORT,
      { surface: "desktop" },
      "required paid-value property 'format' is missing",
    ],
    [
      "a system property given",
      COHORT,
      { ...SQL_EXPORT, aldremProduct: "corvane" },
      "paid-value property 'aldremProduct' is not in the contract",
    ],
    [
      "a number",
      COHORT,
      { surface: "desktop", format: 1 },
      "paid-value property 'format' must be an enum string",
    ],
    [
      "an unknown surface",
      COHORT,
      { surface: "web", format: "sql" },
      "paid-value property 'surface' has an unknown enum value",
    ],
  ])("stores nothing for %s", (_case, event, properties, reason) => {
    const { history, storage } = setup();
    expect(history.record(event, properties)).toEqual({ ok: false, reason });
    expect(storage.writes).toBe(0);
  });

  it("answers the eventId reason when the factory later makes a bad id", () => {
    const ids = [uuid(1), uuid(2), "not-a-uuid"];
    const { history } = setup(memoryStorage(), { idFactory: () => ids.shift() ?? "" });
    expect(history.record(COHORT, SQL_EXPORT)).toEqual({
      ok: false,
      reason: "eventId must be an opaque UUID",
    });
  });
});

describe("append", () => {
  it("answers a stored receipt again as a duplicate and writes nothing", () => {
    const { history, storage } = setup();
    const first = history.append(cohortReceipt());
    expect(first).toMatchObject({ ok: true, duplicate: false });
    expect(history.append(cohortReceipt())).toEqual({
      ok: true,
      receipt: first.ok ? first.receipt : null,
      duplicate: true,
    });
    expect(storage.writes).toBe(1);
  });

  it("refuses another receipt under a stored eventId", () => {
    const { history, storage } = setup();
    history.append(cohortReceipt());
    expect(history.append(cohortReceipt({ occurredAt: "2026-05-06T07:08:09.010Z" }))).toEqual({
      ok: false,
      reason: "paid-value eventId conflicts with an existing receipt",
    });
    expect(storage.writes).toBe(1);
    expect(history.getSnapshot()).toHaveLength(1);
  });

  it("fails with the persisted reason when the storage throws, and keeps the state", () => {
    const { history, storage } = setup();
    const listener = vi.fn();
    history.subscribe(listener);
    storage.failWrites = true;
    const before = history.getSnapshot();
    const failed = { ok: false, reason: "paid-value history could not be persisted" };
    expect(history.append(cohortReceipt())).toEqual(failed);
    expect(history.record(COHORT, SQL_EXPORT)).toEqual(failed);
    expect(history.getSnapshot()).toBe(before);
    expect(listener).not.toHaveBeenCalled();
  });
});

describe("snapshot and subscribe", () => {
  it("sorts newest first and answers the same array until the next write", () => {
    const { history, clock } = setup();
    for (const month of ["01", "03", "02"]) {
      clock.now = new Date(`2026-${month}-02T00:00:00.000Z`);
      history.record(COHORT, SQL_EXPORT);
    }
    const snapshot = history.getSnapshot();
    expect(snapshot.map((r) => r.occurredAt.slice(0, 7))).toEqual([
      "2026-03",
      "2026-02",
      "2026-01",
    ]);
    expect(history.getSnapshot()).toBe(snapshot);
    history.append(snapshot[0]);
    expect(history.getSnapshot()).toBe(snapshot);
    history.record(COHORT, { surface: "desktop", format: "csv" });
    expect(history.getSnapshot()).not.toBe(snapshot);
  });

  it("calls listeners after each write until they unsubscribe", () => {
    const { history } = setup();
    const listener = vi.fn(() => history.getSnapshot().length);
    const unsubscribe = history.subscribe(listener);
    history.record(COHORT, SQL_EXPORT);
    history.record(COHORT, { surface: "desktop", format: "json" });
    history.delete({ scope: "all" });
    expect(listener.mock.results.map((r) => r.value)).toEqual([1, 0]);
    unsubscribe();
    history.record(COHORT, SQL_EXPORT);
    expect(listener).toHaveBeenCalledTimes(2);
  });
});

describe("delete", () => {
  function withThreeReceipts() {
    const { history, storage } = setup();
    const { distinctId, workspaceId } = history.getIdentity();
    history.record(COHORT, SQL_EXPORT);
    history.append(cohortReceipt({ eventId: uuid(60), distinctId: uuid(61), workspaceId }));
    history.append(cohortReceipt({ eventId: uuid(70), distinctId, workspaceId: uuid(71) }));
    return { history, storage, distinctId, workspaceId };
  }

  it.each<[DeleteRequest["scope"], number, string[]]>([
    ["all", 3, []],
    ["actor", 2, [uuid(60)]],
    ["workspace", 2, [uuid(70)]],
  ])("scope %s removes %i", (scope, deletedCount, left) => {
    const { history, storage, distinctId, workspaceId } = withThreeReceipts();
    const requests: Record<DeleteRequest["scope"], DeleteRequest> = {
      all: { scope: "all" },
      actor: { scope: "actor", distinctId },
      workspace: { scope: "workspace", workspaceId },
    };
    expect(history.delete(requests[scope])).toEqual({ deletedCount, ok: true });
    expect(history.getSnapshot().map((r) => r.eventId)).toEqual(left);
    expect(storedEventIds(storage)).toEqual(left);
  });

  it("writes even when nothing matches and tells whether the write succeeded", () => {
    const { history, storage } = setup();
    const nobody = { scope: "actor", distinctId: uuid(99) } as const;
    expect(history.delete(nobody)).toEqual({ deletedCount: 0, ok: true });
    expect(storage.writes).toBe(1);
    history.record(COHORT, SQL_EXPORT);
    storage.failWrites = true;
    expect(history.delete({ scope: "all" })).toEqual({ deletedCount: 0, ok: false });
    expect(history.getSnapshot()).toHaveLength(1);
  });
});

describe("export", () => {
  it("answers the document newest first, as JSON indented by two with a closing line break", () => {
    const { history, clock } = setup();
    history.record(COHORT, SQL_EXPORT);
    clock.now = new Date("2026-01-03T00:00:00.000Z");
    history.record(RUN, { surface: "automation", outcome: "passed" });
    const at = new Date("2026-02-01T10:00:00.000Z");
    const document = history.export(at);
    expect(document).toEqual({
      schemaVersion: 1,
      contractVersion: "2026-08-paid-value.v1",
      exportedAt: "2026-02-01T10:00:00.000Z",
      source: "corvane",
      receipts: [
        expect.objectContaining({ event: RUN }),
        expect.objectContaining({ event: COHORT }),
      ],
    });
    const json = history.exportJson(at);
    expect(json).toBe(`${JSON.stringify(document, null, 2)}\n`);
    expect(json.split("\n")[1]).toBe('  "schemaVersion": 1,');
    expect(history.export().exportedAt).toBe("2026-01-03T00:00:00.000Z");
  });
});
