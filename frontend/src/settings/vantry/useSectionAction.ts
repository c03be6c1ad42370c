import { useCallback, useRef, useState } from "react";

import { isJsonObject } from "../../bridge/shape.ts";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { useFocusReturn } from "./focusReturn.ts";
import type { OutcomeTexts } from "./sectionActions.ts";

export const UNEXPECTED_FAILURE = "The operation could not be completed. Try again.";

export interface SectionAction {
  busy: boolean;
  outcome: SettingsOutcome | null;
  /** Runs `action` unless another one is under way; answers whether it ran. */
  run: (action: () => Promise<SettingsOutcome>) => Promise<boolean>;
}

function isOutcome(value: unknown): value is SettingsOutcome {
  return isJsonObject(value) && typeof value.success === "boolean";
}

/**
 * One action at a time for a section: while one runs the section is busy and the outcome line
 * empty; its outcome, or a failure text when it throws or answers something else, is shown after.
 * The control that started it keeps the focus through the busy time.
 */
export function useSectionAction(fallbacks?: OutcomeTexts): SectionAction {
  const running = useRef(false);
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<SettingsOutcome | null>(null);
  const success = fallbacks?.success;
  const failure = fallbacks?.failure;
  const focus = useFocusReturn();

  const run = useCallback(
    async (action: () => Promise<SettingsOutcome>) => {
      if (running.current) return false;
      running.current = true;
      const control = focus.begin();
      setBusy(true);
      setOutcome(null);
      let shown: SettingsOutcome;
      try {
        const answer: unknown = await action();
        if (!isOutcome(answer)) throw new TypeError("not an outcome");
        const message = typeof answer.message === "string" ? answer.message : "";
        const fallback = (answer.success ? success : failure) ?? "";
        shown = { success: answer.success, message: message || fallback };
      } catch {
        shown = { success: false, message: UNEXPECTED_FAILURE };
      }
      running.current = false;
      setBusy(false);
      setOutcome(shown);
      focus.end(control);
      return true;
    },
    [success, failure, focus],
  );

  return { busy, outcome, run };
}
