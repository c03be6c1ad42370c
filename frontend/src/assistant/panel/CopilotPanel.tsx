import { useDeferredValue, useState, type ReactNode } from "react";

import type { AgentCapability } from "../host/copilotReads.ts";
import type { PlanEstimate } from "../host/estimate.ts";
import type { PostureSupport } from "../host/postureSupport.ts";
import type { ThreadView } from "../host/threadViews.ts";
import type { VantryPosture } from "../types.ts";
import { allAvailability, type TopologyInputs } from "./availability.ts";
import { Composer } from "./Composer.tsx";
import { Conversation, PromptStarters } from "./Conversation.tsx";
import { CopilotProviderBadge } from "./CopilotProviderBadge.tsx";
import { Header } from "./Header.tsx";
import {
  ApprovalLink,
  ContextPill,
  Pins,
  RunNotice,
  type PanelContext,
  type PanelPin,
} from "./HeaderParts.tsx";
import { PlanPreview } from "./PlanPreview.tsx";
import { PosturePicker } from "./PosturePicker.tsx";
import { POSTURE_TEXT, type AutonomyVerdict } from "./postures.ts";
import { ThreadList } from "./ThreadList.tsx";
import { UnavailableArea } from "./UnavailableArea.tsx";
import { usePlanPrompt } from "./usePlanPrompt.ts";

export interface CopilotPanelProps {
  activeThread?: ThreadView | null;
  threads: readonly ThreadView[];
  streaming: boolean;
  context: PanelContext;
  pins: readonly PanelPin[];
  suggestions: readonly string[];
  postureSupport: Readonly<Record<VantryPosture, PostureSupport>>;
  topology?: TopologyInputs;
  blocked: boolean;
  residency: "on-device";
  settingsHref: string;
  agentCapability?: AgentCapability;
  autonomyVerdict?: AutonomyVerdict;
  guideSlot?: ReactNode;
  planning: boolean;
  planPreview?: string;
  plan?: readonly string[] | null;
  /** Why the last plan request gave no plan (the store's last error once it has ended). */
  planError?: string | null;
  planningEstimate?: string;
  planEstimateFor?: (steps: number) => PlanEstimate | undefined;
  planDisclosureSlot?: ReactNode;
  runNotice?: { text: string } | null;
  pendingInput?: string | null;
  draft: string;
  onSubmit: (text: string) => void;
  onPlan: (text: string) => void;
  onRunPlan: (prompt: string, steps: string[]) => void;
  onRunPlanInBackground?: (prompt: string, steps: string[]) => void;
  /** Whether a background run outlives this window: only on a Bridge running as a service. */
  backgroundDetached?: boolean;
  onCancelPlan: () => void;
  onSetMode: (posture: VantryPosture) => void;
  onNewThread: () => void;
  onSwitchThread: (id: string) => void;
  onArchiveThread: (id: string) => void;
  onUnarchiveThread: (id: string) => void;
  onClearCurrent: () => void;
  onRemovePin: (id: string) => void;
  onDismissRunNotice: () => void;
  onPendingInputConsumed: () => void;
  onDraftChange: (text: string) => void;
  onClose?: () => void;
}

const NO_MESSAGES: ThreadView["messages"] = [];

/** Vantry's pane: a pure view of what the copilot host hands it. */
export function CopilotPanel(props: CopilotPanelProps) {
  const [view, setView] = useState<"conversation" | "threads">("conversation");
  const [showArchived, setShowArchived] = useState(false);
  const { activeThread, streaming, draft, settingsHref } = props;
  const posture = activeThread?.mode ?? "ask";
  const availability = allAvailability(props);
  const selected = availability[posture];

  // The conversation draws its messages a render late, and only it: the rest of the panel is
  // drawn once per change. The notice of a finished background run and the starters follow in
  // that same late render, so the notice never stands above a thread without its result.
  const messages = activeThread?.messages ?? NO_MESSAGES;
  const runNoticeText = useDeferredValue(props.runNotice?.text ?? null);
  const empty = useDeferredValue(messages.length === 0);

  const flow = usePlanPrompt({
    ...props,
    posture,
    available: selected.available,
    onShowConversation: () => setView("conversation"),
  });

  if (view === "threads") {
    return (
      <ThreadList
        threads={props.threads}
        activeId={activeThread?.id}
        showArchived={showArchived}
        onShowArchivedChange={setShowArchived}
        onBack={() => setView("conversation")}
        onClose={props.onClose}
        onNewThread={() => {
          props.onNewThread();
          setView("conversation");
        }}
        onSwitchThread={(id) => {
          props.onSwitchThread(id);
          setView("conversation");
        }}
        onArchiveThread={props.onArchiveThread}
        onUnarchiveThread={props.onUnarchiveThread}
      />
    );
  }

  const showGuide = posture === "guide" && selected.available && props.guideSlot !== undefined;
  const showPlan = posture === "run" && flow.awaiting !== null;

  let bottom: ReactNode;
  if (!selected.available) {
    bottom = <UnavailableArea label={POSTURE_TEXT[posture].label} state={selected} />;
  } else if (showGuide) {
    bottom = (
      <div className="max-h-[60%] shrink-0 overflow-y-auto border-t border-border-default p-3">
        {props.guideSlot}
      </div>
    );
  } else if (showPlan) {
    bottom = (
      <PlanPreview
        key={flow.awaiting}
        planning={props.planning}
        planPreview={props.planPreview}
        planningEstimate={props.planningEstimate}
        plan={props.plan}
        autonomyVerdict={props.autonomyVerdict}
        planDisclosureSlot={props.planDisclosureSlot}
        planEstimateFor={props.planEstimateFor}
        onRun={flow.run}
        onRunInBackground={props.onRunPlanInBackground ? flow.runInBackground : undefined}
        detached={props.backgroundDetached}
        onCancel={flow.cancel}
      />
    );
  } else {
    bottom = (
      <>
        {posture === "run" && flow.failure !== null && (
          <p
            role="alert"
            className="mx-3 mb-2 rounded-md bg-status-error/10 px-3 py-2 text-desktop-sm text-status-error"
          >
            {flow.failure}
          </p>
        )}
        <Composer
          posture={posture}
          draft={draft}
          streaming={streaming}
          onDraftChange={props.onDraftChange}
          onSend={flow.send}
        />
      </>
    );
  }

  const showStarters = empty && selected.available && !showGuide && !showPlan;
  return (
    <section aria-label="Vantry" className="flex h-full min-h-0 flex-col bg-surface-panel">
      <Header
        activeThread={activeThread}
        agentCapability={props.agentCapability}
        settingsHref={settingsHref}
        onShowThreads={() => setView("threads")}
        onNewThread={props.onNewThread}
        onClearCurrent={props.onClearCurrent}
        onClose={props.onClose}
      >
        <PosturePicker
          posture={posture}
          availability={availability}
          onChoose={flow.choosePosture}
        />
        <ApprovalLink autonomyVerdict={props.autonomyVerdict} settingsHref={settingsHref} />
        <CopilotProviderBadge
          residency={props.residency}
          healthHref={settingsHref}
          agentCapability={props.agentCapability}
        />
      </Header>
      {runNoticeText !== null ? (
        <RunNotice text={runNoticeText} onDismiss={props.onDismissRunNotice} />
      ) : null}
      <ContextPill context={props.context} />
      <Pins pins={props.pins} onRemove={props.onRemovePin} />
      <Conversation
        messages={messages}
        streaming={streaming}
        emptyHint={selected.available ? POSTURE_TEXT[posture].hint : undefined}
      />
      {showStarters ? (
        <PromptStarters suggestions={props.suggestions} onPick={props.onDraftChange} />
      ) : null}
      {bottom}
    </section>
  );
}
