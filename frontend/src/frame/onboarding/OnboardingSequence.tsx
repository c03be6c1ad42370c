import { Suspense, useCallback, useEffect, useRef, useState } from "react";
import { lazyNamed } from "../../kit/lazyNamed.ts";
import { ErrorBoundary } from "../errors/ErrorBoundary.tsx";
import type { BridgeStatusWord } from "../types.ts";
import { useFirstVisit } from "./firstVisit.ts";
import type { WelcomeContent } from "./welcome.ts";

// A returning visit shows neither dialog, so their script is loaded only on a first visit.
const WelcomeModal = lazyNamed(() => import("./WelcomeModal.tsx"), "WelcomeModal");
const BridgeStep = lazyNamed(() => import("./BridgeStep.tsx"), "BridgeStep");

export type OnboardingStage = "idle" | "welcome" | "bridge" | "done";

export interface OnboardingSequenceProps {
  firstVisitKey: string;
  appName: string;
  welcome: WelcomeContent;
  onComplete: (result: { useSampleData: boolean }) => void;
  onSkip?: () => void;
  bridgeStatus: BridgeStatusWord;
  bridgePort?: number;
  /** Accepted for callers that have one; the Bridge step offers no start action. */
  onStartBridge?: () => void;
  onRetryBridge?: () => void;
  onOpenBridgeSettings?: () => void;
}

/** The first visit's welcome, then a Bridge check when the Bridge is not online. */
export function OnboardingSequence({
  firstVisitKey,
  appName,
  welcome,
  onComplete,
  onSkip,
  bridgeStatus,
  bridgePort,
  onRetryBridge,
  onOpenBridgeSettings,
}: OnboardingSequenceProps) {
  const { firstVisit, markVisited } = useFirstVisit(firstVisitKey);
  const [stage, setStage] = useState<OnboardingStage>("idle");
  const [sampleDataTicked, setSampleDataTicked] = useState(true);
  const accepted = useRef(false);
  const ended = useRef(false);
  // Kept in refs so that the Bridge coming online finishes with the latest choice and callback.
  const useSampleData = welcome.sampleData !== undefined && sampleDataTicked;
  const finishInputs = useRef({ useSampleData, onComplete });
  useEffect(() => {
    finishInputs.current = { useSampleData, onComplete };
  });

  useEffect(() => {
    if (firstVisit) setStage((current) => (current === "idle" ? "welcome" : current));
  }, [firstVisit]);

  // Marks the visit and moves to done once; answers false when the sequence had already ended.
  const end = useCallback(() => {
    if (ended.current) return false;
    ended.current = true;
    markVisited();
    setStage("done");
    return true;
  }, [markVisited]);

  const finish = useCallback(() => {
    if (!end() || !accepted.current) return;
    const { useSampleData: sample, onComplete: complete } = finishInputs.current;
    complete({ useSampleData: sample });
  }, [end]);

  const skip = () => {
    if (end()) onSkip?.();
  };

  // The Bridge settings page replaces the step: the visit is marked, and nothing else opens.
  const openBridgeSettings =
    onOpenBridgeSettings &&
    (() => {
      if (end()) onOpenBridgeSettings();
    });

  const accept = () => {
    accepted.current = true;
    if (bridgeStatus === "online") finish();
    else setStage("bridge");
  };

  useEffect(() => {
    if (stage === "bridge" && bridgeStatus === "online") finish();
  }, [stage, bridgeStatus, finish]);

  // Mounted from the welcome on, so the dialogs close as they always do; a script that does not
  // load leaves the frame as it is.
  if (stage === "idle") return null;
  return (
    <ErrorBoundary fallback={null}>
      <Suspense fallback={null}>
        <WelcomeModal
          open={stage === "welcome"}
          onOpenChange={(open) => {
            if (!open) skip();
          }}
          eyebrow={welcome.eyebrow}
          title={welcome.title}
          description={welcome.description}
          shortcuts={welcome.shortcuts}
          primaryCtaLabel={welcome.primaryCtaLabel}
          onPrimaryCta={accept}
          onSecondaryCta={skip}
          firstRun={{
            steps: welcome.firstRunSteps,
            sampleData: welcome.sampleData && {
              description: welcome.sampleData.description,
              checked: sampleDataTicked,
              onCheckedChange: setSampleDataTicked,
            },
            note: welcome.note,
          }}
        />
        <BridgeStep
          open={stage === "bridge"}
          appName={appName}
          port={bridgePort}
          onRetry={onRetryBridge}
          onOpenSettings={openBridgeSettings}
          onContinue={finish}
        />
      </Suspense>
    </ErrorBoundary>
  );
}
