import { useId, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import type { EffectiveSettings } from "../../shared/ai/effectiveSettings.ts";
import {
  canSave,
  EMPTY_INPUTS,
  providerView,
  saveBody,
  saveLabel,
  type DeploymentInputs,
  type Locus,
} from "./deploymentModel.ts";
import { LabelledInput } from "./LabelledInput.tsx";
import { BOX } from "./sectionBox.ts";
import { OutcomeLine } from "./OutcomeLine.tsx";
import { useSectionActions } from "./sectionActions.ts";
import { isWritable } from "./settingLookup.ts";
import type { VantrySettingsActions } from "./types.ts";

export type DeploymentActions = Pick<
  VantrySettingsActions,
  | "onConfigureProvider"
  | "onRemoveCredential"
  | "onTestConnection"
  | "onTestCapability"
  | "onRevealTarget"
>;

export interface DeploymentConfigBoxProps extends DeploymentActions {
  settings: EffectiveSettings;
  providerId: string;
}

const OUTCOME_TEXTS = { success: "Provider updated.", failure: "Provider could not be updated." };
const REMOVE_QUESTION =
  "Remove the key from this device? The provider, model, endpoint, and declared location stay " +
  "configured.";

/** The settings of the selected provider, its save and its tests. Mounted anew per selection. */
export function DeploymentConfigBox({
  settings,
  providerId,
  ...actions
}: DeploymentConfigBoxProps) {
  const view = providerView(settings, providerId);
  const [inputs, setInputs] = useState<DeploymentInputs>(EMPTY_INPUTS);
  const [locus, setLocus] = useState<Locus>(view.locus);
  const [seen, setSeen] = useState({ revision: settings.revision, locus: view.locus });
  const [confirming, setConfirming] = useState(false);
  const { outcome, isBusy, run } = useSectionActions(OUTCOME_TEXTS);

  // The revision a save started from; `ended` once its outcome is in.
  const [save, setSave] = useState<{ from: string; ended: boolean } | null>(null);

  // A new revision drops the typed secret and endpoint; it and a new locus reset the location.
  // The reload a save makes (after a success, or after a revision conflict) leaves what was typed
  // and chosen to the save's outcome, so that a failure keeps it all.
  const revisionChanged = seen.revision !== settings.revision;
  if (revisionChanged || seen.locus !== view.locus) {
    const bySave = save !== null && save.from === seen.revision;
    if (revisionChanged && !bySave) setInputs((typed) => ({ ...typed, apiKey: "", endpoint: "" }));
    if (seen.locus !== view.locus || !bySave) setLocus(view.locus);
    setSeen({ revision: settings.revision, locus: view.locus });
  }
  if (save?.ended) setSave(null);

  const input = (key: keyof DeploymentInputs) => ({
    value: inputs[key],
    onChange: (event: { target: { value: string } }) =>
      setInputs((typed) => ({ ...typed, [key]: event.target.value })),
  });

  const saveSelection = async () => {
    const from = settings.revision;
    setSave({ from, ended: false });
    const result = await run("save", () =>
      actions.onConfigureProvider(saveBody(view, inputs, locus)),
    );
    setSave({ from, ended: true });
    if (result.success) setInputs((typed) => ({ ...typed, apiKey: "", endpoint: "" }));
  };
  const reveal = async () => {
    const result = await run("reveal", () => actions.onRevealTarget(providerId));
    const endpoint = result.value;
    if (result.success && endpoint !== undefined) setInputs((typed) => ({ ...typed, endpoint }));
  };
  const removeCredential = () => {
    setConfirming(false);
    void run("remove", () => actions.onRemoveCredential(providerId));
  };

  const local = providerId === "local";
  const { model, credential, endpoint, deployment } = view.settings;
  return (
    <div className={cn("flex min-w-0 flex-col gap-4 p-4", BOX)}>
      <p className="truncate text-desktop-sm font-medium text-text-primary" title={view.summary}>
        {view.summary}
      </p>
      {local ? (
        <>
          <LabelledInput
            label="On-device model"
            placeholder={view.model ?? "Bundled model"}
            disabled={!isWritable(model)}
            {...input("model")}
          />
          <p className="text-desktop-sm text-text-secondary">
            Content stays on this device and never crosses a network interface.
          </p>
        </>
      ) : (
        <div className="grid min-w-0 gap-3 md:grid-cols-2">
          {view.needsEndpoint && (
            <LabelledInput
              label="Endpoint"
              inputMode="url"
              spellCheck={false}
              placeholder={view.endpointPlaceholder}
              disabled={!isWritable(endpoint)}
              {...input("endpoint")}
              trailing={
                view.revealOffered && (
                  <Button
                    variant="secondary"
                    aria-label="Reveal private target for editing"
                    loading={isBusy("reveal")}
                    onClick={() => void reveal()}
                  >
                    {isBusy("reveal") ? "Revealing…" : "Reveal for editing"}
                  </Button>
                )
              }
            />
          )}
          {view.isAzure ? (
            <LabelledInput
              label="Deployment"
              placeholder={view.deployment ?? "Azure deployment name"}
              disabled={!isWritable(deployment)}
              {...input("deployment")}
            />
          ) : (
            <LabelledInput
              label="Model"
              placeholder={view.model ?? "Provider default"}
              disabled={!isWritable(model)}
              {...input("model")}
            />
          )}
          <LabelledInput
            label={view.credentialStored ? "Replace credential" : "Credential"}
            type="password"
            autoComplete="off"
            spellCheck={false}
            placeholder={
              view.credentialStored
                ? "Stored securely · enter only to replace"
                : "Paste key or bearer token"
            }
            disabled={!isWritable(credential)}
            {...input("apiKey")}
          />
          {view.needsEndpoint && <LocusChoice value={locus} onChange={setLocus} />}
        </div>
      )}
      {view.lockWarning && (
        <p className="break-words text-desktop-sm text-status-warning">{view.lockWarning}</p>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <Button
          loading={isBusy("save")}
          disabled={!canSave(view, inputs)}
          onClick={() => void saveSelection()}
        >
          {saveLabel(view)}
        </Button>
        <Button
          variant="secondary"
          loading={isBusy("test")}
          disabled={!(view.configured || local)}
          onClick={() => void run("test", () => actions.onTestConnection(providerId))}
        >
          Test connection
        </Button>
        {view.capabilityTested && (
          <Button
            variant="secondary"
            loading={isBusy("capability")}
            disabled={!view.configured}
            onClick={() => void run("capability", () => actions.onTestCapability(providerId))}
          >
            Test capability
          </Button>
        )}
        {view.credentialStored && isWritable(credential) && (
          <Button variant="danger" loading={isBusy("remove")} onClick={() => setConfirming(true)}>
            Remove credential
          </Button>
        )}
        <span className="text-desktop-xs text-text-tertiary">
          Saving never runs a model test or spends a token.
        </span>
      </div>
      <p className="text-desktop-xs text-text-tertiary">
        Connection tests are explicit synthetic requests. Your provider may meter or bill them; no
        message or patient content is sent.
      </p>
      <OutcomeLine outcome={outcome} />
      <Modal
        open={confirming}
        onOpenChange={setConfirming}
        srTitle="Remove credential"
        description={REMOVE_QUESTION}
        size="sm"
      >
        <ModalFooter>
          <Button variant="ghost" onClick={() => setConfirming(false)}>
            Cancel
          </Button>
          <Button variant="danger" onClick={removeCredential}>
            Remove key
          </Button>
        </ModalFooter>
      </Modal>
    </div>
  );
}

const LOCI: readonly { value: Locus; label: string }[] = [
  { value: "in-network", label: "Inside your network" },
  { value: "cloud", label: "Cloud-hosted" },
];

function LocusChoice({ value, onChange }: { value: Locus; onChange: (locus: Locus) => void }) {
  const name = useId();
  return (
    <fieldset className="flex min-w-0 flex-col gap-1">
      <legend className="mb-1 text-desktop-xs font-medium text-text-secondary">
        Declared location
      </legend>
      <div className="flex flex-wrap gap-4">
        {LOCI.map((locus) => (
          <label key={locus.value} className="inline-flex items-center gap-2 text-desktop-sm">
            <input
              type="radio"
              className="accent-accent-current"
              name={name}
              value={locus.value}
              checked={value === locus.value}
              onChange={() => onChange(locus.value)}
            />
            {locus.label}
          </label>
        ))}
      </div>
    </fieldset>
  );
}
