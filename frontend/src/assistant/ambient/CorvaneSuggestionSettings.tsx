import { useReducer } from "react";
import { CORVANE_AMBIENT_RULES, CORVANE_RULE_LABELS } from "./rules.ts";
import { describeEnrichmentBlock, useCorvaneSuggestionStore } from "./suggestionStore.ts";
import {
  AmbientSuggestionsSettings,
  DETERMINISTIC_WORDING_TEXT,
  type SuggestionRuleRow,
} from "./AmbientSuggestionsSettings.tsx";

/** The suggestion settings over this product's suggestion store. */
export function CorvaneSuggestionSettings() {
  const level = useCorvaneSuggestionStore((state) => state.level);
  const setLevel = useCorvaneSuggestionStore((state) => state.setLevel);
  const ruleState = useCorvaneSuggestionStore((state) => state.ruleState);
  const reEnableRule = useCorvaneSuggestionStore((state) => state.reEnableRule);
  const blockReason = useCorvaneSuggestionStore((state) => state.enrichmentPolicy.reason);
  // The rule records live in storage, not in the store's state: re-enabling draws again.
  const [, redraw] = useReducer((count: number) => count + 1, 0);

  const rules: SuggestionRuleRow[] = CORVANE_AMBIENT_RULES.map(({ id }) => {
    const record = ruleState(id);
    const row: SuggestionRuleRow = {
      id,
      label: CORVANE_RULE_LABELS[id] ?? id,
      suppressed: record.state === "suppressed",
    };
    if (record.reason) row.reason = record.reason;
    return row;
  });

  const reEnable = (ruleId: string) => {
    reEnableRule(ruleId);
    redraw();
  };

  return (
    <AmbientSuggestionsSettings
      level={level}
      onSetLevel={setLevel}
      rules={rules}
      onReEnable={reEnable}
      wording={{
        modelRewordingActive: false,
        blockedReason: blockReason
          ? describeEnrichmentBlock(blockReason)
          : DETERMINISTIC_WORDING_TEXT,
      }}
    />
  );
}
