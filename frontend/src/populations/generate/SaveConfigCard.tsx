import { useId, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { Input } from "../../kit/Input.tsx";
import { failureText } from "../answerText.ts";
import { saveConfig } from "../api.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { ERROR_TEXT, STATUS_TEXT } from "../styles.ts";
import { TitledCard } from "../TitledCard.tsx";

const SAVE_FAILED_TEXT = "Could not save config.";
const SAVE_UNREACHABLE_TEXT = "Cannot reach Bridge API.";

type Outcome = { ok: boolean; text: string };

/** Saves the shared configuration under a name; the saved list is not reloaded. */
export function SaveConfigCard({ online }: { online: boolean }) {
  const [name, setName] = useState("");
  const [saving, setSaving] = useState(false);
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const nameId = useId();

  const save = async () => {
    const trimmed = name.trim();
    const { generationConfig: config, activeSchemaName } = useCorvaneStore.getState();
    setSaving(true);
    setOutcome(null);
    const result = await saveConfig({
      name: trimmed,
      schemaRef: activeSchemaName ?? "",
      count: config.count,
      format: config.format,
      seed: config.seed,
      geographicFocus: config.geographicFocus,
      edgeCaseProfile: config.edgeCaseProfile,
      profileRef: config.profile,
    });
    setSaving(false);
    if (result.success) {
      setOutcome({ ok: true, text: `Saved "${trimmed}". Reuse it from Saved configs or via CLI.` });
      setName("");
    } else {
      setOutcome({
        ok: false,
        text: failureText(result, SAVE_FAILED_TEXT, SAVE_UNREACHABLE_TEXT),
      });
    }
  };

  return (
    <TitledCard
      title={<label htmlFor={nameId}>Save this config</label>}
      body={{ className: "flex flex-col gap-desktop-xs" }}
    >
      <div className="flex flex-wrap items-center gap-desktop-sm">
        <div className="min-w-48 flex-1">
          <Input
            id={nameId}
            placeholder="e.g. chronic-care-500"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
        </div>
        <Button
          variant="secondary"
          disabled={!online || saving || name.trim() === ""}
          onClick={() => void save()}
        >
          {saving ? "Saving…" : "Save config"}
        </Button>
      </div>
      <MessageLine
        message={outcome?.text ?? null}
        role={outcome?.ok ? "status" : "alert"}
        className={outcome?.ok ? STATUS_TEXT : ERROR_TEXT}
      />
    </TitledCard>
  );
}
