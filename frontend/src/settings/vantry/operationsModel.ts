// The operations form: its fields, their defaults and offered choices, and the options a picker
// shows under a setting's allowed values and range.
import { countOf, formatCount, nounFor } from "../../kit/numbers.ts";
import type { EffectiveSettings, SettingEntry } from "../../shared/ai/effectiveSettings.ts";
import { allowedRange, allowedValues, findVantrySetting, settingNumber } from "./settingLookup.ts";
import type { StoredChange } from "./ChangedMeanwhileLine.tsx";
import type { ConfirmationQuestion } from "./ConfirmationDialog.tsx";
import type { OperationsForm } from "./types.ts";

export type OperationsField = keyof OperationsForm;

export interface OperationsFieldSpec {
  field: OperationsField;
  key: string;
  label: string;
  fallback: number;
  offered: readonly number[];
  choice: ChoiceLabelling;
}

/** How a choice is labelled: its value and a unit (singular), or a label of its own. */
export type ChoiceLabelling = { unit: string } | { format: (value: number) => string };

export function choiceLabel(labelling: ChoiceLabelling, value: number): string {
  return "format" in labelling ? labelling.format(value) : countOf(value, labelling.unit);
}

export const OPERATIONS_FIELDS: readonly OperationsFieldSpec[] = [
  {
    field: "maxSteps",
    key: "agent.run.maxSteps",
    label: "Maximum steps",
    fallback: 5,
    offered: [1, 3, 5, 10],
    choice: { unit: "turn" },
  },
  {
    field: "maxWallClockSeconds",
    key: "agent.run.maxWallClockSeconds",
    label: "Wall-clock limit",
    fallback: 600,
    offered: [30, 120, 300, 600, 1800],
    choice: { format: (value) => (value < 60 ? `${value} sec` : `${value / 60} min`) },
  },
  {
    field: "maxConcurrentBackground",
    key: "agent.run.maxConcurrentBackground",
    label: "Background concurrency",
    fallback: 1,
    offered: [0, 1, 2, 3, 4],
    choice: { unit: "run" },
  },
  {
    field: "retentionDays",
    key: "history.retentionDays",
    label: "Keep history",
    fallback: 30,
    offered: [0, 7, 30, 90],
    choice: { format: (value) => (value === 0 ? "This session only" : countOf(value, "day")) },
  },
  {
    field: "maxThreads",
    key: "history.maxThreads",
    label: "Maximum conversations",
    fallback: 50,
    offered: [0, 25, 50, 100, 200],
    choice: {
      format: (value) => (value === 0 ? "No persistence" : countOf(value, "conversation")),
    },
  },
];

/** The form as the settings hold it, each missing or non-finite value at its default. */
export function operationsFormFrom(settings: EffectiveSettings): OperationsForm {
  const form = {} as OperationsForm;
  for (const spec of OPERATIONS_FIELDS) {
    form[spec.field] = settingNumber(findVantrySetting(settings, spec.key), spec.fallback);
  }
  return form;
}

/** The named fields with their stored values, as their pickers label them. */
export function operationsChanges(
  fields: readonly OperationsField[],
  stored: OperationsForm,
): StoredChange[] {
  return OPERATIONS_FIELDS.filter((spec) => fields.includes(spec.field)).map((spec) => ({
    label: spec.label,
    value: choiceLabel(spec.choice, stored[spec.field]),
  }));
}

/**
 * The offered values and the current one, once each, kept only where the setting's allowed values
 * (a non-empty list) and its allowed range permit, in ascending order.
 */
export function choiceOptions(
  entry: SettingEntry | undefined,
  current: number,
  offered: readonly number[],
): number[] {
  const listed = allowedValues(entry);
  const { minimum, maximum } = allowedRange(entry);
  const permitted = (value: number) =>
    (listed === undefined || listed.length === 0 || listed.includes(value)) &&
    (minimum === undefined || value >= minimum) &&
    (maximum === undefined || value <= maximum);
  const values = Number.isFinite(current) ? [...offered, current] : [...offered];
  return [...new Set(values)].filter(permitted).sort((a, b) => a - b);
}

// The on-device provider, also under its older name.
const ON_DEVICE_IDS = new Set(["local", "ollama"]);

/** Who supplies the inference compute, from the active provider entry. */
export function computeLine(settings: EffectiveSettings): string {
  const active = settings.providers.find((provider) => provider.active === true);
  if (active === undefined) return "No inference provider is active.";
  if (active.isLocal === true || ON_DEVICE_IDS.has(active.id))
    return "This device supplies inference compute.";
  if (active.locus === "in-network") return "Your in-network endpoint supplies inference compute.";
  return "Your provider account supplies inference compute and billing.";
}

/** Why managed inference is unavailable, as its action entry says. */
export function managedInferenceLine(settings: EffectiveSettings): string {
  const action = settings.actions.find((entry) => entry.id === "managed-inference");
  const reason = typeof action?.reason === "string" ? action.reason.trim() : "";
  return (
    reason ||
    "Aldrem-managed inference is unavailable until hard quota and cost ceilings are enforced."
  );
}

export function clearHistoryQuestion(scope: string, threadCount: number): ConfirmationQuestion {
  const count = Number.isFinite(threadCount) ? threadCount : 0;
  return {
    title: `Clear ${formatCount(count)} ${scope} ${nounFor(count, "conversation")}?`,
    description:
      "This removes stored conversations for this product on this device. It cannot be undone.",
    confirmLabel: "Clear local history",
    confirmVariant: "danger",
  };
}

export function exportHistoryQuestion(scope: string): ConfirmationQuestion {
  return {
    title: `Export ${scope} conversation history?`,
    description:
      "The JSON export can contain PHI and message content. Store and share it according to your organization policy.",
    confirmLabel: "Export with PHI",
    confirmVariant: "primary",
  };
}
