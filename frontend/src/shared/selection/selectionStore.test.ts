import { beforeEach, describe, expect, it, vi } from "vitest";
import { MAX_PIN_PAYLOAD_CHARS, useSelectionStore, type NewPin } from "./selectionStore.ts";

const initial = useSelectionStore.getState();

beforeEach(() => useSelectionStore.setState(initial, true));

const pin = (n: number, fullPayload: unknown = { n }): NewPin => ({
  id: `table:t${n}`,
  kind: "table",
  summary: `Table t${n}`,
  fullPayload,
});

const ids = () => useSelectionStore.getState().pins.map((each) => each.id);

/** A string whose JSON text has exactly `length` characters. */
const jsonOfLength = (length: number) => "x".repeat(length - 2);

describe("pins", () => {
  it("keeps the newest first, at most ten, and drops the oldest for an eleventh", () => {
    for (let n = 1; n <= 11; n += 1) useSelectionStore.getState().addPin(pin(n));
    expect(ids()).toEqual([11, 10, 9, 8, 7, 6, 5, 4, 3, 2].map((n) => `table:t${n}`));
  });

  it("ignores a pin whose id is already pinned: order and payload stay", () => {
    const store = useSelectionStore.getState();
    store.addPin(pin(1));
    store.addPin(pin(2));
    store.addPin({ ...pin(1), fullPayload: "changed", summary: "changed" });
    expect(ids()).toEqual(["table:t2", "table:t1"]);
    expect(useSelectionStore.getState().pins[1]).toMatchObject({
      summary: "Table t1",
      fullPayload: { n: 1 },
    });
  });

  it("stamps the pinning time", () => {
    vi.useFakeTimers({ now: new Date("2026-03-01T10:00:00Z") });
    try {
      useSelectionStore.getState().addPin(pin(1));
    } finally {
      vi.useRealTimers();
    }
    expect(useSelectionStore.getState().pins[0].pinnedAt).toBe("2026-03-01T10:00:00.000Z");
  });

  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  const long = jsonOfLength(MAX_PIN_PAYLOAD_CHARS + 1);
  it.each([
    ["exactly 8192 JSON characters, kept whole", jsonOfLength(8192), jsonOfLength(8192)],
    [
      "8193 JSON characters, replaced by a truncation record",
      long,
      {
        _truncated: true,
        _originalBytes: 8193,
        preview: `${JSON.stringify(long).slice(0, 8192)}… (truncated)`,
      },
    ],
    ["a cyclic value", cyclic, { _unserializable: true }],
    ["a big integer", 10n, { _unserializable: true }],
    ["nothing", undefined, { _unserializable: true }],
  ])("keeps a payload of %s", (_name, payload, kept) => {
    useSelectionStore.getState().addPin({ ...pin(1), fullPayload: payload });
    expect(useSelectionStore.getState().pins[0].fullPayload).toEqual(kept);
  });

  it("removes one pin by id and clears them all", () => {
    const store = useSelectionStore.getState();
    [1, 2, 3].forEach((n) => store.addPin(pin(n)));
    store.removePin("table:t2");
    expect(ids()).toEqual(["table:t3", "table:t1"]);
    store.clearPins();
    expect(ids()).toEqual([]);
  });
});

describe("pane selections", () => {
  it("makes the key set last current and forgets it only when that key is cleared", () => {
    const store = useSelectionStore.getState();
    store.setPaneSelection("/corvane/learn", { kind: "/corvane/learn", sampleSize: 500 });
    store.setPaneSelection("/corvane/seed", { kind: "/corvane/seed", provider: "postgres" });
    store.clearPaneSelection("/corvane/learn");
    expect(useSelectionStore.getState()).toMatchObject({
      currentPaneKey: "/corvane/seed",
      paneSelections: { "/corvane/seed": { provider: "postgres" } },
    });
    store.clearPaneSelection("/corvane/seed");
    expect(useSelectionStore.getState()).toMatchObject({
      currentPaneKey: null,
      paneSelections: {},
    });
  });
});
