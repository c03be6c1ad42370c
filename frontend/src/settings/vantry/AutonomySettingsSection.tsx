import { Eye, ShieldCheck, Sparkles, type LucideIcon } from "lucide-react";
import { RadioGroup } from "radix-ui";
import { useState } from "react";

import { Spinner } from "../../kit/Spinner.tsx";
import { Toggle } from "../../kit/Toggle.tsx";
import { cn } from "../../kit/cn.ts";
import { CONTROL_FOCUS } from "../../kit/fields.ts";
import type { AutonomyLevel } from "../../shared/ai/aiSettingsClient.ts";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";
import { ChangedMeanwhileLine, type StoredChange } from "./ChangedMeanwhileLine.tsx";
import { OutcomeLine } from "./OutcomeLine.tsx";
import { SectionFrame } from "./SectionFrame.tsx";
import {
  allowedValues,
  findVantrySetting,
  isOrganizationScope,
  isWritable,
  lockReason,
  settingBoolean,
  settingString,
} from "./settingLookup.ts";
import type { AutonomySettingsSectionProps } from "./types.ts";
import { useSectionAction } from "./useSectionAction.ts";

interface LevelSpec {
  id: AutonomyLevel;
  label: string;
  note: string;
  icon: LucideIcon;
}

const LEVELS: readonly LevelSpec[] = [
  {
    id: "advisory",
    label: "Advisory",
    note: "Answers and proposes plans without using tools",
    icon: Sparkles,
  },
  {
    id: "read-only",
    label: "Read-only tools",
    note: "May inspect and derive, never change local or external state",
    icon: Eye,
  },
  {
    id: "approved-writes",
    label: "Approved changes",
    note: "Writes still require your approval of the exact plan",
    icon: ShieldCheck,
  },
];

interface ApprovalValues {
  level: string;
  override: boolean;
}

interface KeptLevel {
  level: AutonomyLevel;
  /** The stored values when the level was chosen. */
  base: ApprovalValues;
}

function approvalChanges(base: ApprovalValues, stored: ApprovalValues): StoredChange[] {
  const changes: StoredChange[] = [];
  if (base.level !== stored.level) {
    const label = LEVELS.find((spec) => spec.id === stored.level)?.label ?? stored.level;
    changes.push({ label: "Maximum Vantry autonomy", value: label });
  }
  if (base.override !== stored.override)
    changes.push({ label: "Capability override", value: stored.override ? "on" : "off" });
  return changes;
}

const FALLBACKS = {
  success: "Approval settings updated.",
  failure: "Approval settings could not be updated.",
};

export function AutonomySettingsSection({
  settings,
  onSetAutonomy,
  onSetCapabilityOverride,
}: AutonomySettingsSectionProps) {
  const { busy, outcome, run } = useSectionAction(FALLBACKS);
  const [pending, setPending] = useState<AutonomyLevel | null>(null);
  const autonomy = findVantrySetting(settings, "agent.maxAutonomy");
  const override = findVantrySetting(settings, "agent.capabilityOverride");
  const current = settingString(autonomy) ?? "approved-writes";
  // Without a list of allowed levels none can be chosen.
  const allowed = allowedValues(autonomy) ?? [];
  const overrideLock = lockReason(override);

  // A level refused because the settings changed elsewhere stays chosen until it is saved.
  const stored: ApprovalValues = { level: current, override: settingBoolean(override) };
  const [kept, setKept] = useState<KeptLevel | null>(null);
  // Stored meanwhile by another change, the level is no longer unsaved.
  if (kept !== null && kept.level === current) setKept(null);
  const keptLevel = kept !== null && kept.level !== current ? kept : null;

  const choose = async (level: AutonomyLevel) => {
    const base = keptLevel?.base ?? stored;
    let answer: SettingsOutcome | undefined;
    const ran = await run(async () => {
      setPending(level);
      answer = await onSetAutonomy(level);
      return answer;
    });
    if (!ran) return;
    setPending(null);
    setKept(answer?.success !== true && answer?.conflict === true ? { level, base } : null);
  };

  return (
    <SectionFrame
      id="vantry-autonomy"
      title="Approval & autonomy"
      description="This is a ceiling. A task, product boundary, or live policy can always make Vantry stricter."
      managedBy={isOrganizationScope(autonomy) ? settings : null}
    >
      <RadioGroup.Root
        aria-label="Maximum Vantry autonomy"
        value={keptLevel?.level ?? current}
        onValueChange={(level) => void choose(level as AutonomyLevel)}
        className="grid gap-2 sm:grid-cols-3"
      >
        {LEVELS.map(({ id, label, note, icon: Icon }) => (
          <RadioGroup.Item
            key={id}
            value={id}
            aria-busy={pending === id || undefined}
            // The kept level is checked already: choosing it again saves it.
            onClick={() => {
              if (keptLevel?.level === id && !busy) void choose(id);
            }}
            disabled={!isWritable(autonomy) || !allowed.includes(id) || busy}
            className={cn(
              "flex items-start gap-3 rounded-data border p-3 text-left",
              "border-border-default data-[state=checked]:border-shell-accent-current",
              "data-[state=checked]:bg-surface-overlay disabled:cursor-not-allowed disabled:opacity-50",
              CONTROL_FOCUS,
            )}
          >
            {pending === id ? (
              <Spinner className="mt-0.5" />
            ) : (
              <Icon className="mt-0.5 size-4 shrink-0 text-text-secondary" aria-hidden />
            )}
            <span className="flex min-w-0 flex-col gap-0.5">
              <span className="text-desktop-sm font-medium text-text-primary">{label}</span>
              <span className="text-desktop-xs text-text-secondary">{note}</span>
            </span>
          </RadioGroup.Item>
        ))}
      </RadioGroup.Root>
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="flex min-w-0 flex-col gap-1">
          <h4 className="text-desktop-sm font-medium text-text-primary">Capability override</h4>
          <p className="text-desktop-sm text-text-secondary">
            Allow agent tools on a model below the recommended capability. Vantry will show a
            degraded-state warning.
          </p>
          {overrideLock && <p className="text-desktop-sm text-status-warning">{overrideLock}</p>}
        </div>
        <Toggle
          label="Allow override"
          checked={settingBoolean(override)}
          disabled={!isWritable(override) || busy}
          onCheckedChange={(enabled) => void run(() => onSetCapabilityOverride(enabled))}
        />
      </div>
      <OutcomeLine outcome={outcome} />
      <ChangedMeanwhileLine changes={keptLevel ? approvalChanges(keptLevel.base, stored) : []} />
    </SectionFrame>
  );
}
