import { useState, type ReactNode } from "react";

import { Button } from "../../kit/Button.tsx";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { ChangedMeanwhileLine } from "./ChangedMeanwhileLine.tsx";
import { ConfirmationDialog } from "./ConfirmationDialog.tsx";
import {
  clearHistoryQuestion,
  computeLine,
  exportHistoryQuestion,
  managedInferenceLine,
  OPERATIONS_FIELDS,
  operationsChanges,
  operationsFormFrom,
  type OperationsField,
} from "./operationsModel.ts";
import { OutcomeLine } from "./OutcomeLine.tsx";
import { SectionFrame } from "./SectionFrame.tsx";
import { SettingChoicePicker } from "./SettingChoicePicker.tsx";
import { findVantrySetting, isOrganizationScope, isWritable } from "./settingLookup.ts";
import type { OperationsForm, OperationsHistorySectionProps } from "./types.ts";
import { useKeptChoices } from "./useKeptChoices.ts";
import { useSectionAction } from "./useSectionAction.ts";

const RUN_FIELDS: readonly OperationsField[] = [
  "maxSteps",
  "maxWallClockSeconds",
  "maxConcurrentBackground",
];
const HISTORY_FIELDS: readonly OperationsField[] = ["retentionDays", "maxThreads"];

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <fieldset className="flex min-w-0 flex-col gap-3">
      <legend className="mb-3 text-desktop-sm font-medium text-text-primary">{title}</legend>
      {children}
    </fieldset>
  );
}

export function OperationsHistorySection({
  settings,
  history,
  onSetOperations,
  onStopAllRuns,
  onExportSupportBundle,
}: OperationsHistorySectionProps) {
  // Unsaved choices outlast a reload of the settings; the others follow it.
  const kept = useKeptChoices<OperationsForm>(operationsFormFrom(settings));
  const form = kept.values;
  const { busy, outcome, run } = useSectionAction();
  const [asking, setAsking] = useState<"clear" | "export" | null>(null);
  const managed = OPERATIONS_FIELDS.some((spec) =>
    isOrganizationScope(findVantrySetting(settings, spec.key)),
  );

  const pickers = (fields: readonly OperationsField[]) =>
    OPERATIONS_FIELDS.filter((spec) => fields.includes(spec.field)).map((spec) => {
      const entry = findVantrySetting(settings, spec.key);
      return (
        <SettingChoicePicker
          key={spec.field}
          label={spec.label}
          entry={entry}
          value={form[spec.field]}
          offered={spec.offered}
          disabled={!isWritable(entry) || busy}
          onChange={(value) => kept.change({ [spec.field]: value })}
          {...spec.choice}
        />
      );
    });

  const answer = (confirmed: boolean) => {
    const handler = asking === "clear" ? history?.onClear : history?.onExport;
    setAsking(null);
    if (confirmed && handler) void run(handler);
  };
  const question =
    history && asking === "clear"
      ? clearHistoryQuestion(history.scopeName, history.threadCount)
      : history && asking === "export"
        ? exportHistoryQuestion(history.scopeName)
        : null;
  const act = (action: () => Promise<SettingsOutcome>) => () => void run(action);

  return (
    <SectionFrame
      id="vantry-operations"
      title="Operations & local history"
      description="Bound long-running work and decide how much product-scoped conversation history this device keeps."
      managedBy={managed ? settings : null}
    >
      <Group title="Run boundaries">
        <div className="grid gap-3 sm:grid-cols-3">{pickers(RUN_FIELDS)}</div>
        <div className="flex flex-wrap gap-2">
          <Button size="sm" disabled={busy} onClick={act(() => onSetOperations(form))}>
            Save operations
          </Button>
          <Button size="sm" variant="secondary" disabled={busy} onClick={act(onStopAllRuns)}>
            Stop all runs
          </Button>
        </div>
      </Group>
      <Group title="Conversation history">
        <div className="grid gap-3 sm:grid-cols-2">{pickers(HISTORY_FIELDS)}</div>
        <p className="text-desktop-sm text-text-secondary">
          History is local to each product on this device. Clearing it does not stop active work or
          erase deterministic engine evidence.
        </p>
        {history ? (
          <div className="flex flex-wrap gap-2">
            <Button size="sm" variant="danger" disabled={busy} onClick={() => setAsking("clear")}>
              {`Clear ${history.scopeName} history`}
            </Button>
            <Button
              size="sm"
              variant="secondary"
              disabled={busy}
              onClick={() => setAsking("export")}
            >
              {`Export ${history.scopeName} history`}
            </Button>
          </div>
        ) : (
          <p className="text-desktop-sm text-text-secondary">
            This host has no product conversation store. Open a product’s settings to clear or
            export its history.
          </p>
        )}
      </Group>
      <Group title="Compute & diagnostics">
        <p className="text-desktop-sm text-text-secondary">{computeLine(settings)}</p>
        <p className="text-desktop-sm text-text-secondary">{managedInferenceLine(settings)}</p>
        <div>
          <Button
            size="sm"
            variant="secondary"
            disabled={busy}
            onClick={act(onExportSupportBundle)}
          >
            Export redacted support bundle
          </Button>
        </div>
      </Group>
      <OutcomeLine outcome={outcome} />
      <ChangedMeanwhileLine changes={operationsChanges(kept.changedMeanwhile, kept.stored)} />
      <ConfirmationDialog
        question={question}
        onCancel={() => answer(false)}
        onConfirm={() => answer(true)}
      />
    </SectionFrame>
  );
}
