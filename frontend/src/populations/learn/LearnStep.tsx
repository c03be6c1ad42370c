import { useCallback, useEffect, useRef, useState, type DragEvent } from "react";
import { Button } from "../../kit/Button.tsx";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../kit/Card.tsx";
import { cn } from "../../kit/cn.ts";
import { Toggle } from "../../kit/Toggle.tsx";
import { StepNav, type WizardStepProps } from "../StepNav.tsx";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { CHOSEN } from "../styles.ts";
import { fetchProfiles, requestLearning, type LearnTexts } from "./learning.ts";
import { PatternAnalysisCard } from "./PatternAnalysisCard.tsx";

const SAMPLE_SIZE = 1000;
const TICK_MS = 500;
const TICK_MAX = 15;
/** The pacing display never passes this before the Bridge answers. */
const PROGRESS_CAP = 90;
const TEXTS: LearnTexts = {
  fallback: "Pattern analysis failed",
  unreachable: "Cannot reach Bridge API.",
};

/** The wizard's Learn step: a one-button analysis with a fixed sample size. */
export function LearnStep({ onContinue, onBack, tourAnchor }: WizardStepProps) {
  const setProfiles = useCorvaneStore((s) => s.setProfiles);
  const setSelectedProfile = useCorvaneStore((s) => s.setSelectedProfile);
  const [running, setRunning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [enhance, setEnhance] = useState(false);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  // A drop while an analysis runs must not start a second one (and a second timer).
  const busy = useRef(false);

  const stopTimer = useCallback(() => {
    if (timer.current !== null) clearInterval(timer.current);
    timer.current = null;
  }, []);
  useEffect(() => stopTimer, [stopTimer]);

  const analyze = async () => {
    if (busy.current) return;
    busy.current = true;
    setRunning(true);
    setError(null);
    setProgress(0);
    timer.current = setInterval(() => {
      setProgress((shown) => Math.min(PROGRESS_CAP, shown + Math.random() * TICK_MAX));
    }, TICK_MS);
    const outcome = await requestLearning(SAMPLE_SIZE, TEXTS);
    stopTimer();
    setProgress(100);
    if (outcome.kind === "error") {
      setError(outcome.message);
    } else if (outcome.kind === "learned") {
      const profiles = await fetchProfiles();
      if (profiles !== null) {
        setProfiles(profiles);
        if (profiles.length > 0) setSelectedProfile(profiles[0].name);
      }
    }
    busy.current = false;
    setRunning(false);
  };

  const allowDrop = (event: DragEvent<HTMLDivElement>) => event.preventDefault();
  const drop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) void analyze();
  };

  return (
    <div className="flex flex-col gap-desktop-md p-desktop-md">
      <section className="flex flex-col gap-desktop-xs">
        <h2 className="text-desktop-lg font-semibold text-text-primary">Import Sample Data</h2>
        <div
          data-testid="learn-drop-zone"
          onDragOver={allowDrop}
          onDrop={drop}
          className={cn(
            "flex flex-col items-center gap-1 rounded-surface border-2 border-dashed",
            "border-border-default px-desktop-md py-desktop-lg text-center",
          )}
        >
          <p className="text-desktop-sm text-text-primary">Drag CSV or SQL dump files here</p>
          <p className="text-desktop-xs text-text-tertiary">Or click to browse files</p>
        </div>
      </section>

      <PatternAnalysisCard
        running={running}
        progress={progress}
        error={error}
        onAnalyze={() => void analyze()}
        tourAnchor={tourAnchor}
      />

      <Card className={cn(enhance && CHOSEN)} data-enhance={enhance ? "on" : "off"}>
        <CardHeader className="flex items-start justify-between gap-desktop-sm">
          <div className="flex flex-col gap-1">
            <CardTitle>Enhance with AI</CardTitle>
            <CardDescription>
              Use AI to enrich distribution patterns and improve data quality
            </CardDescription>
          </div>
          <Toggle checked={enhance} onCheckedChange={setEnhance} aria-label="Enhance with AI" />
        </CardHeader>
        {enhance && (
          <CardContent>
            <p className="text-desktop-xs text-text-secondary">
              Requires BYOK API key configured in settings
            </p>
          </CardContent>
        )}
      </Card>

      <StepNav onBack={onBack}>
        <Button onClick={onContinue}>Continue →</Button>
      </StepNav>
    </div>
  );
}
