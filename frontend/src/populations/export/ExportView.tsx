import { useState, type ReactNode } from "react";
import { Check, Database, FileText } from "lucide-react";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { formatCount } from "../format.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { StepNav } from "../StepNav.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { TitledCard } from "../TitledCard.tsx";
import type { PopulationFormat } from "../../shared/population/types.ts";
import { EXPORT_FORMATS, exportFormat } from "./exportFormats.ts";
import { PREVIEW_SAMPLES } from "./previewSamples.ts";
import { runExport } from "./runExport.ts";

export interface ExportViewProps {
  onBack: () => void;
}

const FORMAT_BUTTON =
  "flex items-center gap-2 rounded-data border px-4 py-3 text-left " +
  "text-desktop-sm font-medium transition-colors";
const FORMAT_IDLE = "border-border-default text-text-primary hover:bg-surface-overlay";
const FORMAT_CHOSEN = "border-shell-accent-current bg-shell-accent-soft text-text-primary";
const SECTION_TITLE = "text-desktop-sm font-semibold text-text-primary";

/** The summary's status without an active job: nothing is ready to export. */
export const NOT_GENERATED_TEXT = "Not generated";

/** The wizard's last step: downloads the active job's files in the chosen format. */
export function ExportView({ onBack }: ExportViewProps) {
  const jobProgress = useCorvaneStore((s) => s.jobProgress);
  const activeJobId = useCorvaneStore((s) => s.activeJobId);
  const request = useCorvaneStore((s) => s.activeJobRequest);
  const config = useCorvaneStore((s) => s.generationConfig);
  const schemaName = useCorvaneStore((s) => s.activeSchemaName);

  const [format, setFormat] = useState<PopulationFormat>(
    () => request?.format ?? config.format ?? "sql",
  );
  const [busy, setBusy] = useState(false);
  const [exported, setExported] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // What the job was generated with counts over the form's current settings.
  const patients = jobProgress?.generatedCount ?? request?.count ?? config.count;
  const location = (request !== null ? request.geographicFocus : config.geographicFocus) ?? "";
  const complete = jobProgress?.status === "complete";

  const choose = (value: PopulationFormat) => {
    setFormat(value);
    setError(null);
    setExported(false);
  };

  const exportJob = async () => {
    setBusy(true);
    setError(null);
    try {
      const outcome = await runExport({
        jobId: activeJobId,
        format,
        count: patients,
        location,
        schemaName,
      });
      if (outcome.ok) setExported(true);
      else setError(outcome.message);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-desktop-md p-desktop-md">
      <h2 className="text-desktop-lg font-semibold text-text-primary">
        Export Generated Population
      </h2>

      <section className="flex flex-col gap-desktop-xs">
        <h3 className={SECTION_TITLE}>Output Format</h3>
        <div className="grid grid-cols-2 gap-desktop-sm md:grid-cols-4">
          {EXPORT_FORMATS.map((option) => {
            const Icon = option.icon === "database" ? Database : FileText;
            const chosen = option.value === format;
            return (
              <button
                key={option.value}
                type="button"
                aria-pressed={chosen}
                className={cn(FORMAT_BUTTON, chosen ? FORMAT_CHOSEN : FORMAT_IDLE)}
                onClick={() => choose(option.value)}
              >
                <Icon aria-hidden className="size-4 shrink-0" />
                {option.label}
              </button>
            );
          })}
        </div>
      </section>

      <section className="flex flex-col gap-desktop-xs">
        <h3 className={SECTION_TITLE}>Preview (first records)</h3>
        <pre
          data-testid="export-preview"
          className={cn(
            "overflow-x-auto rounded-data border border-border-subtle p-4",
            "bg-surface-editor font-mono text-desktop-xs text-text-secondary",
          )}
        >
          {PREVIEW_SAMPLES[format]}
        </pre>
      </section>

      <TitledCard title="Generation Summary">
        <dl className="grid grid-cols-2 gap-desktop-sm md:grid-cols-4">
          <Figure label="Patients" value={formatCount(patients)} />
          <Figure label="Format" value={exportFormat(format).label} />
          <Figure label="Location" value={location || "National"} />
          <Figure
            label="Status"
            value={
              complete ? (
                <span className="inline-flex items-center gap-1">
                  <Check aria-hidden className="size-4 text-status-success" />
                  Complete
                </span>
              ) : activeJobId === null ? (
                NOT_GENERATED_TEXT
              ) : (
                "Ready"
              )
            }
          />
        </dl>
      </TitledCard>

      <StepNav onBack={onBack} className="items-center">
        <div className="flex items-center gap-desktop-sm">
          {error !== null ? (
            <MessageLine message={error} />
          ) : (
            exported && (
              <span
                data-testid="export-done"
                className="inline-flex items-center gap-1 text-desktop-sm text-status-success"
              >
                <Check aria-hidden className="size-4" />
                Exported
              </span>
            )
          )}
          <Button disabled={busy} onClick={() => void exportJob()}>
            {busy ? "Exporting..." : "Export"}
          </Button>
        </div>
      </StepNav>
    </div>
  );
}

function Figure({ label, value }: { label: string; value: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <dt className="text-desktop-xs text-text-tertiary">{label}</dt>
      <dd className="text-desktop-sm font-medium text-text-primary">{value}</dd>
    </div>
  );
}
