import { describe, expect, it } from "vitest";
import { ambientKey, ambientRuleKey } from "../../host/storageKeys.ts";
import { createSuggestionStore } from "./suggestionStore.ts";
import type { Finding, InterruptionState, SuggestionLevel } from "./types.ts";

const MINUTE = 60_000;
const DAY = 86_400_000;
const START = Date.UTC(2026, 2, 1, 9, 0, 0);

// Keeps text as the key-value store does: a string as it is, anything else as JSON.
function memoryStorage(initial: Record<string, unknown> = {}) {
  const values = new Map<string, string>();
  const set = (key: string, value: unknown) =>
    values.set(key, typeof value === "string" ? value : JSON.stringify(value));
  for (const [key, value] of Object.entries(initial)) set(key, value);
  const getString = (key: string) => values.get(key) ?? null;
  const getJSON = (key: string): unknown => {
    const text = getString(key);
    if (text === null) return null;
    try {
      return JSON.parse(text);
    } catch {
      return null;
    }
  };
  return { getJSON, getString, set };
}

function harness(options: { level?: SuggestionLevel; stored?: Record<string, unknown> } = {}) {
  const storage = memoryStorage({
    [ambientKey("level")]: options.level ?? "standard",
    ...options.stored,
  });
  const clock = { now: START };
  const gate: { state: InterruptionState | null } = { state: null };
  const store = createSuggestionStore({
    storage,
    now: () => clock.now,
    isZeroInterruption: () => gate.state,
  });
  const state = () => store.getState();
  return { storage, clock, gate, store, state };
}

let counter = 0;
function finding(change: Partial<Finding> = {}): Finding {
  counter += 1;
  return {
    ruleId: "WATCH-F02",
    tierCeiling: 1,
    severity: "attention",
    evidenceKeys: [`job:${counter}`],
    text: `Job ${counter} failed`,
    citation: { source: "s", detail: "d" },
    cta: { kind: "navigate", label: "Go", route: "/x" },
    ...change,
  };
}

const tiers = (h: ReturnType<typeof harness>) => h.state().visibleSuggestions.map((s) => s.tier);

describe("createSuggestionStore budget", () => {
  it.each<[string, unknown, object]>([
    [
      "the same day keeps the day's allowance and last raise",
      {
        dayKey: "2026-03-01",
        tier1RemainingSession: 0,
        tier1RemainingDay: 2,
        tier1LastRaisedAt: 5,
      },
      { tier1RemainingSession: 3, tier1RemainingDay: 2, tier1LastRaisedAt: 5 },
    ],
    [
      "another day starts afresh",
      {
        dayKey: "2026-02-28",
        tier1RemainingSession: 0,
        tier1RemainingDay: 0,
        tier1LastRaisedAt: 5,
      },
      { tier1RemainingSession: 3, tier1RemainingDay: 6, tier1LastRaisedAt: null },
    ],
    ["junk starts afresh", "junk", { tier1RemainingDay: 6, tier1LastRaisedAt: null }],
  ])("%s and is written back", (_name, stored, expected) => {
    const h = harness({ stored: { [ambientKey("budget")]: stored } });
    expect(h.state().budget).toMatchObject({ dayKey: "2026-03-01", ...expected });
    expect(h.storage.getJSON(ambientKey("budget"))).toEqual(h.state().budget);
  });

  it("raises at most 3 per session, 15 minutes apart; the rest are quiet", () => {
    const h = harness();
    h.state().submit(finding());
    h.clock.now += 14 * MINUTE;
    h.state().submit(finding());
    h.clock.now += MINUTE;
    h.state().submit(finding());
    for (let i = 0; i < 2; i += 1) {
      h.clock.now += 15 * MINUTE;
      h.state().submit(finding());
    }
    expect(tiers(h)).toEqual([0, 1, 1, 0, 1]);
    expect(h.state().budget).toMatchObject({
      tier1RemainingSession: 0,
      tier1RemainingDay: 3,
      tier1LastRaisedAt: START + 30 * MINUTE,
    });
  });

  it("raises at most 6 per UTC day across page loads", () => {
    const stored = {
      [ambientKey("budget")]: {
        dayKey: "2026-03-01",
        tier1RemainingSession: 3,
        tier1RemainingDay: 0,
        tier1LastRaisedAt: START - DAY / 2,
      },
    };
    const h = harness({ stored });
    h.state().submit(finding());
    expect(tiers(h)).toEqual([0]);
  });

  it.each<[SuggestionLevel, InterruptionState | null, number[]]>([
    ["quiet", null, [0]],
    ["silent", null, []],
    ["standard", "streaming", [0]],
    ["standard", "onboarding", [0]],
    ["standard", "bridge-offline", [0]],
    ["standard", "pre-first-op", []],
    ["quiet", "pre-first-op", []],
  ])("at level %s with interruption %s shows tiers %j", (level, interruption, expected) => {
    const h = harness({ level });
    h.gate.state = interruption;
    h.state().submit(finding());
    expect(tiers(h)).toEqual(expected);
    expect(h.state().budget.tier1RemainingSession).toBe(3);
  });
});

describe("createSuggestionStore dismiss, accept and mute", () => {
  it("orders by severity, newest first within one, and drops a fingerprint already shown", () => {
    const h = harness({ level: "quiet" });
    const repeated = finding({ severity: "info" });
    h.state().submit(repeated);
    h.state().submit(finding({ severity: "urgent" }));
    h.state().submit(finding({ severity: "info" }));
    h.state().submit(repeated);
    const list = h.state().visibleSuggestions;
    expect(list.map((s) => s.severity)).toEqual(["urgent", "info", "info"]);
    expect(list[2]?.text).toBe(repeated.text);
    expect(list[0]?.id).toBe(list[0]?.fingerprint);
  });

  it("keeps a dismissed fingerprint away for 90 days and prunes older ones", () => {
    const h = harness({ stored: { [ambientKey("seen")]: { old: START - 91 * DAY } } });
    const seen = finding();
    h.state().submit(seen);
    const id = h.state().visibleSuggestions[0]!.id;
    h.state().dismiss(id);
    expect(h.state().visibleSuggestions).toEqual([]);
    expect(h.storage.getJSON(ambientKey("seen"))).toEqual({ [id]: START });
    expect(h.state().budget.tier1RemainingSession).toBe(1);
    h.clock.now += 89 * DAY;
    h.state().submit(seen);
    expect(h.state().visibleSuggestions).toEqual([]);
    h.clock.now += 2 * DAY;
    h.state().submit(seen);
    expect(h.state().visibleSuggestions).toHaveLength(1);
  });

  it("mutes a rule for 30 days after two dismissals in 7 days, and again once that lapses", () => {
    const h = harness({ level: "quiet" });
    const dismissOne = () => {
      h.state().submit(finding({ ruleId: "WATCH-F03" }));
      const shown = h.state().visibleSuggestions.length;
      h.state().dismiss(h.state().visibleSuggestions[0]?.id ?? "");
      return shown;
    };
    expect(dismissOne()).toBe(1);
    h.clock.now += 6 * DAY;
    expect(dismissOne()).toBe(1);
    expect(h.state().ruleState("WATCH-F03")).toEqual({
      state: "suppressed",
      reason: "auto",
      until: h.clock.now + 30 * DAY,
      recentDismissals: [START, h.clock.now],
    });
    h.clock.now += 29 * DAY;
    expect(dismissOne()).toBe(0);
    h.clock.now += 2 * DAY;
    expect(dismissOne()).toBe(1);
    expect(dismissOne()).toBe(1);
    expect(h.state().ruleState("WATCH-F03")).toMatchObject({ state: "suppressed", reason: "auto" });
    expect(dismissOne()).toBe(0);
  });

  it("does not mute after two dismissals a week apart", () => {
    const h = harness({ level: "quiet" });
    for (const wait of [0, 7 * DAY]) {
      h.clock.now += wait;
      h.state().submit(finding());
      h.state().dismiss(h.state().visibleSuggestions[0]!.id);
    }
    expect(h.state().ruleState("WATCH-F02")).toEqual({
      state: "active",
      recentDismissals: [START + 7 * DAY],
    });
  });

  it("accepts with the action, the session allowance back up to 3 at most", () => {
    const h = harness();
    const submitted = finding();
    h.state().submit(submitted);
    h.state().submit(finding({ tierCeiling: 0 }));
    const [first, second] = h.state().visibleSuggestions;
    expect(h.state().accept(second!.id)).toEqual(submitted.cta);
    expect(h.state().budget.tier1RemainingSession).toBe(3);
    expect(h.state().accept(first!.id)).toEqual(submitted.cta);
    expect(h.state().budget.tier1RemainingSession).toBe(3);
    expect(h.state().accept("gone")).toBeUndefined();
    expect(h.storage.getJSON(ambientKey("budget"))).toEqual(h.state().budget);
  });

  it("mutes a rule until re-enabled, taking its suggestions off the list; stores the level", () => {
    const h = harness({ level: "quiet" });
    h.state().submit(finding());
    h.state().submit(finding({ ruleId: "WATCH-F04" }));
    h.state().suppressRule("WATCH-F02");
    expect(h.state().visibleSuggestions.map((s) => s.ruleId)).toEqual(["WATCH-F04"]);
    expect(h.storage.getJSON(ambientRuleKey("WATCH-F02"))).toMatchObject({
      state: "suppressed",
      reason: "user",
    });
    h.clock.now += 400 * DAY;
    h.state().submit(finding());
    expect(h.state().visibleSuggestions).toHaveLength(1);
    h.state().reEnableRule("WATCH-F02");
    expect(h.state().ruleState("WATCH-F02")).toEqual({ state: "active", recentDismissals: [] });
    h.state().submit(finding());
    expect(h.state().visibleSuggestions).toHaveLength(2);
    h.state().setLevel("silent");
    expect(h.storage.getString(ambientKey("level"))).toBe("silent");
    expect(h.state().enrichmentPolicy).toEqual({ allowed: false, reason: "topology-unknown" });
  });

  it.each<SuggestionLevel>(["silent", "quiet", "standard"])(
    "keeps the level %s for the next page load",
    (level) => {
      const first = harness({ level: "quiet" });
      first.state().setLevel(level);
      const next = createSuggestionStore({ storage: first.storage, now: () => START });
      expect(next.getState().level).toBe(level);
    },
  );
});
