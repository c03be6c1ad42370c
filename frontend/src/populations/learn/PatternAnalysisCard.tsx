import type { RefObject } from "react";
import { Button } from "../../kit/Button.tsx";
import { cn } from "../../kit/cn.ts";
import { ProgressBar } from "../../kit/ProgressBar.tsx";
import { countOf } from "../../kit/numbers.ts";
import { MessageLine } from "../../kit/MessageLine.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { CHOSEN } from "../styles.ts";
import { TitledCard } from "../TitledCard.tsx";

export interface PatternAnalysisCardProps {
  running: boolean;
  /** The shown progress, 0 to 100. */
  progress: number;
  error: string | null;
  onAnalyze: () => void;
  tourAnchor?: RefObject<HTMLButtonElement | null>;
}

/** The Analyze Patterns button, its pacing bar and the profiles held in the store. */
export function PatternAnalysisCard({
  running,
  progress,
  error,
  onAnalyze,
  tourAnchor,
}: PatternAnalysisCardProps) {
  const profiles = useCorvaneStore((s) => s.profiles);
  const selectedProfile = useCorvaneStore((s) => s.selectedProfile);
  const setSelectedProfile = useCorvaneStore((s) => s.setSelectedProfile);
  const percent = Math.round(progress);

  return (
    <TitledCard title="Pattern Analysis" body={{ className: "flex flex-col gap-desktop-sm" }}>
      <Button ref={tourAnchor} loading={running} onClick={onAnalyze} className="self-start">
        Analyze Patterns
      </Button>
      {running && <ProgressBar value={percent} label="Analyzing distributions..." showPercent />}
      {!running && profiles.length > 0 && (
        <div className="flex flex-col gap-desktop-xs">
          <p className="text-desktop-sm text-text-primary">
            {`Analysis complete — ${profiles.length} profile(s) detected`}
          </p>
          {profiles.map((profile, index) => {
            const selected = profile.name === selectedProfile;
            return (
              <button
                key={`${index}:${profile.name}`}
                type="button"
                aria-pressed={selected}
                onClick={() => setSelectedProfile(profile.name)}
                className={cn(
                  "flex items-center justify-between gap-desktop-sm rounded-data border",
                  "border-border-subtle px-3 py-2 text-left text-desktop-sm",
                  "hover:bg-surface-overlay",
                  selected && CHOSEN,
                )}
              >
                <span className="min-w-0 truncate font-medium text-text-primary">
                  {profile.name}
                </span>
                <span className="shrink-0 text-text-secondary">
                  {`${countOf(profile.tableCount, "table")}, ${countOf(profile.rowCount, "row")}`}
                </span>
              </button>
            );
          })}
        </div>
      )}
      <MessageLine message={error} />
    </TitledCard>
  );
}
