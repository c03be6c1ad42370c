import { CircleCheck, Cloud, ShieldAlert } from "lucide-react";
import { useId, useState, type FormEvent } from "react";
import { Badge } from "../../kit/Badge.tsx";
import { Button } from "../../kit/Button.tsx";
import { Checkbox } from "../../kit/Checkbox.tsx";
import { cn } from "../../kit/cn.ts";
import { Icon } from "../../kit/Icon.tsx";
import { countOf } from "../../kit/numbers.ts";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import {
  HOSTED_MODEL_PATTERN,
  hostedInferenceView,
  matchesPattern,
  WORKSPACE_PATTERN,
  type HostedInferenceView,
} from "./hostedInferenceModel.ts";
import { ChangedMeanwhileLine, type StoredChange } from "./ChangedMeanwhileLine.tsx";
import { LabelledInput } from "./LabelledInput.tsx";
import { OutcomeLine } from "./OutcomeLine.tsx";
import { useSectionActions } from "./sectionActions.ts";
import { BOX } from "./sectionBox.ts";
import { SectionFrame } from "./SectionFrame.tsx";
import type { VantrySettingsActions } from "./types.ts";
import { useKeptChoices } from "./useKeptChoices.ts";

export interface HostedInferenceSectionProps extends Pick<
  VantrySettingsActions,
  "onConfigureHostedInference"
> {
  settings: EffectiveSettings;
}

const LINE =
  "A managed route for Aldrem-verified projections. Raw D3 content remains blocked even when " +
  "this lane is enabled.";
const CONSENT =
  "I am a workspace administrator and authorize off-device use of Aldrem-verified D1/D2 " +
  "projections. This does not authorize raw D3 content.";

/** The managed route: its state and, where the settings allow, its model and workspace. */
export function HostedInferenceSection({
  settings,
  onConfigureHostedInference,
}: HostedInferenceSectionProps) {
  const view = hostedInferenceView(settings);
  return (
    <SectionFrame
      id="vantry-hosted-inference"
      title="Aldrem-hosted inference"
      icon={<Icon icon={Cloud} size="lg" className="text-text-secondary" />}
      description={LINE}
      chips={
        <>
          <Badge
            variant="neutral"
            className="max-w-full truncate normal-case"
            title={view.environment}
          >
            {view.environment}
          </Badge>
          <Badge
            variant={view.enabled ? "success" : "neutral"}
            className="max-w-full truncate normal-case"
          >
            {view.activationState.replaceAll("-", " ")}
          </Badge>
        </>
      }
    >
      <div className={cn("flex min-w-0 items-start gap-2 p-3", BOX)}>
        {view.callReady ? (
          <Icon icon={CircleCheck} className="mt-0.5 shrink-0 text-status-success" />
        ) : (
          <Icon icon={ShieldAlert} className="mt-0.5 shrink-0 text-text-tertiary" />
        )}
        <p className="min-w-0 break-words text-desktop-sm text-text-secondary">{view.reason}</p>
      </div>
      {view.formShown && (
        <HostedInferenceForm
          view={view}
          revision={settings.revision}
          onSave={view.writable ? onConfigureHostedInference : undefined}
        />
      )}
    </SectionFrame>
  );
}

const OUTCOME_TEXTS = {
  success: "Hosted inference settings updated.",
  failure: "Hosted inference settings could not be updated.",
};

interface HostedValues {
  model: string;
  workspaceId: string;
  workspaceAdminAuthorized: boolean;
}

const valuesOf = (view: HostedInferenceView): HostedValues => ({
  model: view.model,
  workspaceId: view.workspaceId,
  workspaceAdminAuthorized: view.adminAuthorized,
});

const FIELD_LABELS: Record<keyof HostedValues, string> = {
  model: "Hosted model key",
  workspaceId: "Opaque workspace scope",
  workspaceAdminAuthorized: "Workspace administrator authorization",
};

function hostedChanges(fields: (keyof HostedValues)[], stored: HostedValues): StoredChange[] {
  return fields.map((field) => {
    const value = stored[field];
    const shown =
      typeof value === "boolean" ? (value ? "given" : "not given") : value === "" ? "empty" : value;
    return { label: FIELD_LABELS[field], value: shown };
  });
}

function HostedInferenceForm({
  view,
  revision,
  onSave,
}: {
  view: HostedInferenceView;
  revision: string;
  onSave: VantrySettingsActions["onConfigureHostedInference"];
}) {
  // What was typed and not saved outlasts a reload of the settings; the rest follows it.
  const kept = useKeptChoices<HostedValues>(valuesOf(view));
  const { values, stored } = kept;
  const [seen, setSeen] = useState({ revision, ...stored });
  const { outcome, isBusy, run, dismissShown } = useSectionActions(OUTCOME_TEXTS);
  const adminId = useId();

  // A new revision, or new stored values, clear an outcome already shown.
  const changed =
    seen.revision !== revision ||
    seen.model !== stored.model ||
    seen.workspaceId !== stored.workspaceId ||
    seen.workspaceAdminAuthorized !== stored.workspaceAdminAuthorized;
  if (changed) {
    setSeen({ revision, ...stored });
    dismissShown();
  }

  const editable = onSave !== undefined;
  const saving = isBusy("save");
  const valid =
    matchesPattern(values.model, HOSTED_MODEL_PATTERN) &&
    matchesPattern(values.workspaceId, WORKSPACE_PATTERN);
  const submit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (onSave === undefined || !valid) return;
    void run("save", () => onSave(values));
  };

  return (
    <form className="flex min-w-0 flex-col gap-3" onSubmit={submit}>
      <dl className="grid min-w-0 gap-3 md:grid-cols-2">
        <ReadOnlyValue label="Managed provider" value={view.provider} />
        <ReadOnlyValue
          label="Monthly Agentic allowance"
          value={countOf(view.allowance, "credit")}
        />
      </dl>
      <div className="grid min-w-0 gap-3 md:grid-cols-2">
        <LabelledInput
          label="Hosted model key"
          required
          pattern={HOSTED_MODEL_PATTERN}
          spellCheck={false}
          disabled={!editable}
          value={values.model}
          onChange={(event) => kept.change({ model: event.target.value })}
        />
        <LabelledInput
          label="Opaque workspace scope"
          required
          pattern={WORKSPACE_PATTERN}
          spellCheck={false}
          placeholder="workspace:qualification-01"
          disabled={!editable}
          value={values.workspaceId}
          onChange={(event) => kept.change({ workspaceId: event.target.value })}
        />
      </div>
      <Checkbox
        id={adminId}
        className="items-start"
        label={CONSENT}
        checked={values.workspaceAdminAuthorized}
        disabled={!editable}
        onCheckedChange={(checked) => kept.change({ workspaceAdminAuthorized: checked === true })}
      />
      {!editable && (
        <p className="text-desktop-sm text-text-secondary">Read-only in this environment.</p>
      )}
      <div>
        <Button type="submit" loading={saving} disabled={!editable}>
          {saving ? "Saving…" : "Save hosted settings"}
        </Button>
      </div>
      <OutcomeLine outcome={outcome} />
      <ChangedMeanwhileLine changes={hostedChanges(kept.changedMeanwhile, stored)} />
    </form>
  );
}

function ReadOnlyValue({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex min-w-0 flex-col gap-1">
      <dt className="text-desktop-xs font-medium text-text-secondary">{label}</dt>
      <dd className="truncate text-desktop-sm text-text-primary" title={value}>
        {value}
      </dd>
    </div>
  );
}
