// A section's actions: each one busy on its own, their latest outcome shown in one status line.
import { useCallback, useEffect, useRef, useState } from "react";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { useFocusReturn } from "./focusReturn.ts";

/** The texts shown when an outcome carries no message, or the action failed outright. */
export interface OutcomeTexts {
  success: string;
  failure: string;
}

/** The answer as an outcome: a failure unless it says success; the fallback text without one. */
export function settledOutcome(answer: unknown, texts: OutcomeTexts): SettingsOutcome {
  const record = typeof answer === "object" && answer !== null ? (answer as SettingsOutcome) : null;
  const success = record?.success === true;
  const message =
    typeof record?.message === "string" && record.message.trim() !== ""
      ? record.message
      : success
        ? texts.success
        : texts.failure;
  const outcome: SettingsOutcome = { success, message };
  if (success && typeof record?.value === "string") outcome.value = record.value;
  return outcome;
}

export interface SectionActions {
  /** The latest outcome, cleared when an action starts. */
  outcome: SettingsOutcome | null;
  isBusy: (name: string) => boolean;
  /** Runs the action under `name`; answers its outcome, never throws. */
  run: (name: string, action: () => Promise<SettingsOutcome>) => Promise<SettingsOutcome>;
  /**
   * Clears the outcome once a render has shown it; may be called while rendering. One that
   * arrived together with the settings it caused stays.
   */
  dismissShown: () => void;
}

export function useSectionActions(texts: OutcomeTexts): SectionActions {
  const [outcome, setOutcome] = useState<SettingsOutcome | null>(null);
  const [busy, setBusy] = useState<readonly string[]>([]);
  const { success, failure } = texts;
  const shown = useRef<SettingsOutcome | null>(null);
  const focus = useFocusReturn();
  useEffect(() => {
    shown.current = outcome;
  }, [outcome]);

  const run = useCallback(
    async (name: string, action: () => Promise<SettingsOutcome>) => {
      setOutcome(null);
      const control = focus.begin();
      setBusy((names) => [...names, name]);
      let answer: unknown;
      try {
        answer = await action();
      } catch {
        answer = null;
      }
      const settled = settledOutcome(answer, { success, failure });
      setBusy((names) => names.filter((other) => other !== name));
      setOutcome(settled);
      focus.end(control);
      return settled;
    },
    [success, failure, focus],
  );

  return {
    outcome,
    isBusy: (name) => busy.includes(name),
    run,
    dismissShown: () => {
      if (outcome !== null && outcome === shown.current) setOutcome(null);
    },
  };
}
