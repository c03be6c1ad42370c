import { useEffect, useMemo } from "react";
import { useLocation } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { useCorvaneStore } from "../../shared/population/store.ts";
import { aiSettingsClient } from "../../shared/ai/aiSettingsClient.ts";
import { CopilotNoticedSection } from "../ambient/CopilotNoticedSection.tsx";
import { useAiContext } from "../context/aiContext.ts";
import { useSelectionStore } from "../../shared/selection/selectionStore.ts";
import { useCopilotUiStore } from "../copilot/copilotUiStore.ts";
import { CopilotGuideArea } from "../guide/CopilotGuideArea.tsx";
import type { GuidePopulationClient } from "../guide/populationClient.ts";
import { CopilotSeedDisclosureCard } from "../guide/CopilotSeedDisclosureCard.tsx";
import { CONSENT_NOTE } from "../guide/disclosure.ts";
import { useSeedDisclosure } from "../guide/useSeedDisclosure.ts";
import { CopilotPanel } from "../panel/CopilotPanel.tsx";
import { useAIHistoryPolicy } from "../preflight/historyPolicy.ts";
import { useVantryInteraction } from "../preflight/useVantryInteraction.ts";
import { buildVantrySettingsHref } from "../../shared/settingsHref.ts";
import { useAiStore } from "../store/useAiStore.ts";
import { useBackgroundDetached } from "./bridgeLifetime.ts";
import { useCopilotReads } from "./copilotReads.ts";
import { planEstimateFor, planningEstimate } from "./estimate.ts";
import { autonomyVerdictFor, capabilityFor, panelContext, PROMPT_STARTERS } from "./hostInputs.ts";
import { guidedAvailable, postureSupportFor } from "./postureSupport.ts";
import { backgroundNoticeText } from "./runNotice.ts";
import { useSettingsFollow } from "./settingsFollow.ts";
import { threadView } from "./threadViews.ts";
import { useFramedStore } from "./useFramedStore.ts";

// The copilot in the frame's right-hand pane: it reads the AI set-up, applies the history
// policy, picks up a stored background run, and joins the stores to the panel.

export interface CopilotHostProps {
  onClose: () => void;
  /** The population calls of the guided seed run. */
  populationClient: GuidePopulationClient;
}

export function CopilotHost({ onClose, populationClient }: CopilotHostProps) {
  const reads = useCopilotReads();
  const backgroundDetached = useBackgroundDetached();
  const preflight = useVantryInteraction(aiSettingsClient, "corvane");
  // While an answer streams, the panel is drawn once per frame, not once per piece.
  const ai = useFramedStore(
    useAiStore,
    useShallow((state) => ({
      threads: state.threads,
      activeThreadId: state.activeThreadId,
      streaming: state.streaming,
      planning: state.planning,
      planPreview: state.planPreview,
      pendingPlan: state.pendingPlan,
      lastError: state.lastError,
      backgroundNotice: state.backgroundNotice,
    })),
  );
  const actions = useAiStore.getState();
  const context = useAiContext();
  const { pathname } = useLocation();
  const removePin = useSelectionStore((state) => state.removePin);
  const { seed, draft, setDraft, consumeSeed } = useCopilotUiStore(
    useShallow((state) => ({
      seed: state.seed,
      draft: state.draft,
      setDraft: state.setDraft,
      consumeSeed: state.consumeSeed,
    })),
  );
  const target = useCorvaneStore(
    useShallow((state) => ({ connectionString: state.connectionString, provider: state.provider })),
  );

  const { refresh: refreshPreflight } = preflight;
  const { rereadSetup } = reads;
  const applyHistoryPolicy = useSettingsFollow(() => {
    refreshPreflight();
    rereadSetup();
  });
  useAIHistoryPolicy(aiSettingsClient, applyHistoryPolicy);
  useEffect(() => {
    void useAiStore.getState().resumeBackgroundRun();
  }, []);
  useEffect(() => {
    if (seed !== null) useAiStore.getState().setMode(seed.mode);
  }, [seed]);

  const activeThread = ai.threads[ai.activeThreadId];
  const posture = activeThread?.mode ?? "ask";
  const threads = useMemo(() => Object.values(ai.threads).map(threadView), [ai.threads]);
  const blocked = !reads.modelsAvailable;
  const agentCapability = capabilityFor(reads);
  const guided = guidedAvailable({
    blocked,
    agentCapability,
    agentMode: autonomyVerdictFor(reads, undefined),
    runVerdict: preflight.run,
  });
  const planShown = posture === "run" && (ai.planning || ai.pendingPlan !== null);
  const disclosure = useSeedDisclosure(
    planShown,
    target.connectionString,
    target.provider,
    populationClient,
  );
  const seedTarget = disclosure?.status === "ready" ? disclosure.seedTarget : undefined;
  const playbooks = reads.catalog.state === "ready" ? reads.catalog.playbooks : [];
  const compose = () => context.compose();

  return (
    <div className="flex h-full min-h-0 flex-col">
      <CopilotNoticedSection />
      <div className="min-h-0 flex-1">
        <CopilotPanel
          activeThread={activeThread ? threadView(activeThread) : null}
          threads={threads}
          streaming={ai.streaming}
          context={panelContext(context)}
          pins={context.pins.map(({ id, kind, summary }) => ({ id, kind, summary }))}
          suggestions={PROMPT_STARTERS[posture]}
          postureSupport={postureSupportFor(reads.catalog)}
          topology={{
            interpretation: preflight.interpretation,
            run: preflight.run,
            loading: preflight.loading,
            error: preflight.error,
          }}
          blocked={blocked}
          residency="on-device"
          settingsHref={buildVantrySettingsHref(pathname)}
          agentCapability={agentCapability}
          autonomyVerdict={autonomyVerdictFor(reads, preflight.policy)}
          guideSlot={
            playbooks.length > 0 ? (
              <CopilotGuideArea
                playbooks={playbooks}
                client={populationClient}
                guidedAvailable={guided}
                streaming={ai.streaming}
                onRun={(run) =>
                  void actions.submitAgent(
                    `Run the "${run.playbook.title}" playbook on the connected schema.`,
                    compose(),
                    { approvedPlan: run.approvedPlan, seedTarget: run.seedTarget },
                  )
                }
              />
            ) : undefined
          }
          planning={ai.planning}
          planPreview={ai.planPreview}
          plan={ai.pendingPlan}
          planError={!ai.planning && ai.pendingPlan === null ? ai.lastError : null}
          planningEstimate={planningEstimate(reads.setup.model)}
          planEstimateFor={(steps) => planEstimateFor(reads.setup.model, steps)}
          planDisclosureSlot={
            disclosure?.status === "ready" ? (
              <CopilotSeedDisclosureCard disclosure={disclosure.disclosure} note={CONSENT_NOTE} />
            ) : undefined
          }
          runNotice={
            ai.backgroundNotice ? { text: backgroundNoticeText(ai.backgroundNotice.status) } : null
          }
          pendingInput={seed?.prompt ?? null}
          draft={draft}
          onSubmit={(text) => void actions.submit(text, compose())}
          onPlan={(text) => void actions.submitPlan(text, compose())}
          onRunPlan={(prompt, steps) =>
            void actions.submitAgent(prompt, compose(), { approvedPlan: steps, seedTarget })
          }
          onRunPlanInBackground={(prompt, steps) =>
            void actions.submitAgentBackground(prompt, compose(), {
              approvedPlan: steps,
              seedTarget,
            })
          }
          backgroundDetached={backgroundDetached}
          onCancelPlan={actions.clearPlan}
          onSetMode={actions.setMode}
          onNewThread={() => void actions.createThread()}
          onSwitchThread={actions.switchThread}
          onArchiveThread={actions.archiveThread}
          onUnarchiveThread={actions.unarchiveThread}
          onClearCurrent={actions.clearCurrent}
          onRemovePin={removePin}
          onDismissRunNotice={actions.dismissBackgroundNotice}
          onPendingInputConsumed={consumeSeed}
          onDraftChange={setDraft}
          onClose={onClose}
        />
      </div>
    </div>
  );
}
