import { createStore, useStore, type StoreApi } from "zustand";
import { kvStore } from "../../host/kvStore.ts";
import { ambientKey, ambientRuleKey } from "../../host/storageKeys.ts";
import { corvaneInterruption } from "./interruption.ts";
import {
  ACTIVE_RULE,
  afterDismissal,
  initBudget,
  isSuppressed,
  readLevel,
  readRuleRecord,
  readSeen,
  SEEN_TTL_MS,
  SESSION_TIER1_CAP,
  TIER1_SPACING_MS,
} from "./records.ts";
import { fingerprint } from "./rules.ts";
import type {
  Finding,
  InterruptionState,
  RuleRecord,
  Suggestion,
  SuggestionBudget,
  SuggestionCta,
  SuggestionLevel,
} from "./types.ts";

export interface EnrichmentPolicy {
  allowed: false;
  reason: "topology-unknown";
}

export function describeEnrichmentBlock(_reason: EnrichmentPolicy["reason"]): string {
  return "No measured AI host evidence yet — suggestions use their deterministic wording.";
}

export interface SuggestionStoreState {
  visibleSuggestions: Suggestion[];
  budget: SuggestionBudget;
  level: SuggestionLevel;
  enrichmentPolicy: EnrichmentPolicy;
  submit: (finding: Finding) => void;
  dismiss: (id: string) => void;
  /** Takes the suggestion off the list and answers its action. */
  accept: (id: string) => SuggestionCta | undefined;
  suppressRule: (ruleId: string) => void;
  reEnableRule: (ruleId: string) => void;
  setLevel: (level: SuggestionLevel) => void;
  ruleState: (ruleId: string) => RuleRecord;
}

export interface SuggestionStoreOptions {
  storage?: {
    getJSON: (key: string) => unknown;
    getString: (key: string) => string | null;
    set: (key: string, value: unknown) => void;
  };
  now?: () => number;
  isZeroInterruption?: () => InterruptionState | null;
}

const RANK = { info: 0, attention: 1, urgent: 2 } as const;

export function createSuggestionStore(options: SuggestionStoreOptions = {}) {
  const storage = options.storage ?? kvStore;
  const now = options.now ?? Date.now;
  const interruption = options.isZeroInterruption ?? corvaneInterruption;

  const budget = initBudget(storage.getJSON(ambientKey("budget")), now());
  storage.set(ambientKey("budget"), budget);
  const ruleState = (ruleId: string) => readRuleRecord(storage.getJSON(ambientRuleKey(ruleId)));
  const seen = () => readSeen(storage.getJSON(ambientKey("seen")));

  return createStore<SuggestionStoreState>()((set, get) => {
    const storeBudget = (next: SuggestionBudget) => {
      storage.set(ambientKey("budget"), next);
      set({ budget: next });
    };
    const withSession = (delta: number) => {
      const { budget: current } = get();
      const session = Math.max(
        0,
        Math.min(SESSION_TIER1_CAP, current.tier1RemainingSession + delta),
      );
      storeBudget({ ...current, tier1RemainingSession: session });
    };
    const take = (id: string) => {
      const suggestion = get().visibleSuggestions.find((s) => s.id === id);
      if (suggestion)
        set({ visibleSuggestions: get().visibleSuggestions.filter((s) => s !== suggestion) });
      return suggestion;
    };

    return {
      visibleSuggestions: [],
      budget,
      // Stored as plain text, the way `set` writes a string.
      level: readLevel(storage.getString(ambientKey("level"))),
      enrichmentPolicy: { allowed: false, reason: "topology-unknown" },

      submit: (finding) => {
        const { level, visibleSuggestions } = get();
        if (level === "silent") return;
        const at = now();
        const id = fingerprint(finding.ruleId, finding.evidenceKeys);
        const dismissedAt = seen()[id];
        if (dismissedAt !== undefined && at - dismissedAt < SEEN_TTL_MS) return;
        if (isSuppressed(ruleState(finding.ruleId), at)) return;
        if (visibleSuggestions.some((s) => s.fingerprint === id)) return;
        let ceiling = level === "quiet" ? 0 : finding.tierCeiling;
        const blocked = interruption();
        if (blocked === "pre-first-op") return;
        if (blocked !== null) ceiling = 0;
        const current = get().budget;
        const raise =
          ceiling === 1 &&
          current.tier1RemainingSession > 0 &&
          current.tier1RemainingDay > 0 &&
          (current.tier1LastRaisedAt === null ||
            at - current.tier1LastRaisedAt >= TIER1_SPACING_MS);
        if (raise)
          storeBudget({
            ...current,
            tier1RemainingSession: current.tier1RemainingSession - 1,
            tier1RemainingDay: current.tier1RemainingDay - 1,
            tier1LastRaisedAt: at,
          });
        const { ruleId, severity, text, citation, cta } = finding;
        const suggestion: Suggestion = {
          id,
          fingerprint: id,
          ruleId,
          tier: raise ? 1 : 0,
          severity,
          text,
          citation,
          cta,
        };
        // A stable sort keeps the newest first among equal severities.
        const list = [suggestion, ...get().visibleSuggestions].sort(
          (a, b) => RANK[b.severity] - RANK[a.severity],
        );
        set({ visibleSuggestions: list });
      },

      dismiss: (id) => {
        const suggestion = take(id);
        if (!suggestion) return;
        const at = now();
        const kept = Object.entries(seen()).filter(([, when]) => at - when < SEEN_TTL_MS);
        storage.set(ambientKey("seen"), {
          ...Object.fromEntries(kept),
          [suggestion.fingerprint]: at,
        });
        storage.set(
          ambientRuleKey(suggestion.ruleId),
          afterDismissal(ruleState(suggestion.ruleId), at),
        );
        withSession(-1);
      },

      accept: (id) => {
        const suggestion = take(id);
        if (!suggestion) return undefined;
        withSession(1);
        return suggestion.cta;
      },

      suppressRule: (ruleId) => {
        const record = ruleState(ruleId);
        storage.set(ambientRuleKey(ruleId), {
          state: "suppressed",
          recentDismissals: record.recentDismissals,
          reason: "user",
        });
        set({ visibleSuggestions: get().visibleSuggestions.filter((s) => s.ruleId !== ruleId) });
      },

      reEnableRule: (ruleId) => storage.set(ambientRuleKey(ruleId), ACTIVE_RULE),

      setLevel: (level) => {
        storage.set(ambientKey("level"), level);
        set({ level });
      },

      ruleState,
    };
  });
}

export type SuggestionStore = StoreApi<SuggestionStoreState>;

let pageStore: SuggestionStore | null = null;

/** The page's one suggestion store, made at first use. */
export function corvaneSuggestionStore(): SuggestionStore {
  pageStore ??= createSuggestionStore();
  return pageStore;
}

export function useCorvaneSuggestionStore<T>(select: (state: SuggestionStoreState) => T): T {
  return useStore(corvaneSuggestionStore(), select);
}
