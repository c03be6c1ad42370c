import { useCallback, useEffect, useState, type ReactNode } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { useCopilotUiStore } from "../assistant/copilot/copilotUiStore.ts";
import { useBridgeStatus } from "../bridge/useBridgeStatus.ts";
import { captureBridgeDiagnostics, collectBridgeDiagnostics } from "../bridge/diagnostics.ts";
import { kvStore } from "../host/kvStore.ts";
import { PATHS } from "../shared/paths.ts";
import { STORAGE_KEYS } from "../host/storageKeys.ts";
import { useInstallId } from "../host/installId.ts";
import { useHelpDiagnostics } from "../host/platform.ts";
import { ChordProvider, ToastProvider, useChordRegistry, useToastOptional } from "../kit/index.ts";
import { CommandShortcuts } from "../kit/commands/CommandShortcuts.tsx";
import { useCorvaneStore } from "../shared/population/store.ts";
import { publishCliMirror } from "../frame/cliMirror.ts";
import { useCopilotOpenPersistence } from "./copilotOpen.ts";
import { RUN_OUTPUT_TAB_ID, useDockForJob } from "./dockForJob.ts";
import { submitFeedback, type FeedbackSubmission } from "../frame/help/submitFeedback.ts";
import { CopilotOutlet, KeptCopilot } from "./keptCopilot.tsx";
import {
  AssistantWatchersSlot,
  closeEndsBackgroundRun,
  closeEndsBackgroundRunNow,
  prefetchRunLifetime,
} from "./laterSlots.tsx";
import { NAVIGATION_SECTIONS } from "../frame/navigation.ts";
import { CORVANE_FIRST_VISIT_KEY } from "../frame/onboarding/firstVisit.ts";
import { OnboardingSequence } from "../frame/onboarding/OnboardingSequence.tsx";
import { useOnboardingStore } from "../shared/onboarding/onboardingStore.ts";
import { CORVANE_WELCOME } from "../frame/onboarding/welcome.ts";
import { CommandPalette, HelpFeedbackModal } from "./frameDialogs.ts";
import { OpenedOnce } from "./OpenedOnce.tsx";
import { APP_COMMANDS, buildPaletteCommands, type AppCommandContext } from "./commands.ts";
import { RunOutputPanel } from "../populations/generate/RunOutputPanel.tsx";
import { SchemaStatusChip } from "./SchemaStatusChip.tsx";
import { AppShell } from "../frame/shell/AppShell.tsx";
import { CloseDuringRunGuard } from "../frame/shell/CloseDuringRunGuard.tsx";
import { useSignOut } from "../frame/signOut.ts";
import type {
  BottomDockSettings,
  BridgeStatusWord,
  LinkComponentType,
  UserInfo,
} from "../frame/types.ts";

// A setting: the profile menu shows this name, not the signed-in user's.
const PROFILE_DISPLAY_NAME = "Corvane user";
const USER_INFO: UserInfo = { name: PROFILE_DISPLAY_NAME };

const APP_ICON = <img src="/brand-mark.png" width={36} height={36} alt="" />;

const BOTTOM_DOCK: BottomDockSettings = {
  storageKey: STORAGE_KEYS.bottomDock,
  tabs: [{ id: RUN_OUTPUT_TAB_ID, label: "Run Output", content: <RunOutputPanel /> }],
  defaultOpen: false,
  defaultActiveTabId: RUN_OUTPUT_TAB_ID,
};

const RouterLink: LinkComponentType = ({ href, children, ...rest }) => (
  <Link to={href} {...rest}>
    {children}
  </Link>
);

/** The command line that generates with the current settings. */
function cliLine(count: number, format: string): string {
  return `aldrem corvane generate --population ${count} --format ${format}`;
}

const DIAGNOSTICS_COPIED = "Paste them into a problem report.";
const DIAGNOSTICS_NOT_COPIED =
  "The clipboard did not take them; they were added to the diagnostics log.";

/** The diagnostics record names a degraded Bridge as connecting. */
function diagnosticsConnectivity(status: BridgeStatusWord): string {
  return status === "degraded" ? "connecting" : status;
}

/** Publishes the command line of the generation settings on screen (or shown last). */
function useCliMirrorPublisher(): void {
  const count = useCorvaneStore((s) => (s.shownGeneration ?? s.generationConfig).count);
  const format = useCorvaneStore((s) => (s.shownGeneration ?? s.generationConfig).format);
  useEffect(() => {
    publishCliMirror(cliLine(count, format));
  }, [count, format]);
}

function WrappedFrame({ children }: { children?: ReactNode }) {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const { bridgeStatus, port, retry } = useBridgeStatus();
  const onSignOut = useSignOut();
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [helpOpen, setHelpOpen] = useState(false);
  const helpDiagnostics = useHelpDiagnostics({ appName: "Corvane", route: pathname });
  const installId = useInstallId();
  const sendFeedback = useCallback(
    (submission: FeedbackSubmission) => submitFeedback(submission, { installId }),
    [installId],
  );
  const copilotOpen = useCopilotUiStore((s) => s.open);
  const setCopilotOpen = useCopilotUiStore((s) => s.setOpen);
  const closeCopilot = useCallback(() => setCopilotOpen(false), [setCopilotOpen]);
  const toggleCopilot = useCopilotUiStore((s) => s.toggle);

  const go = useCallback((route: string) => void navigate(route), [navigate]);
  const togglePalette = useCallback(() => setPaletteOpen((open) => !open), []);
  const { openCheatsheet } = useChordRegistry();
  const toast = useToastOptional();
  const commandContext: AppCommandContext = {
    navigate: go,
    toast,
    openCheatsheet,
    togglePalette,
    toggleAssistant: toggleCopilot,
  };

  useEffect(() => {
    void kvStore.hydrate();
  }, []);
  useCopilotOpenPersistence();
  useDockForJob();
  useCliMirrorPublisher();
  useEffect(() => {
    if (copilotOpen) prefetchRunLifetime();
  }, [copilotOpen]);

  const copyDiagnostics = () => {
    const record = collectBridgeDiagnostics({
      app: "corvane",
      connectivity: diagnosticsConnectivity(bridgeStatus),
      port,
    });
    void captureBridgeDiagnostics(record).then((copied) => {
      if (copied) toast?.success("Copied diagnostics", { description: DIAGNOSTICS_COPIED });
      else toast?.error("Could not copy diagnostics", { description: DIAGNOSTICS_NOT_COPIED });
    });
  };

  const finishFirstRun = ({ useSampleData }: { useSampleData: boolean }) => {
    go(PATHS.home);
    const onboarding = useOnboardingStore.getState();
    if (useSampleData) onboarding.startTour();
    else onboarding.openWizard();
  };

  return (
    <>
      {/* Before the frame, whose chords register after these. */}
      <CommandShortcuts commands={APP_COMMANDS} context={commandContext} />
      <AppShell
        productName="Corvane"
        productAccent="mint"
        appIcon={APP_ICON}
        activityBarSections={NAVIGATION_SECTIONS}
        onActivityBarSelect={go}
        activityBarExpandedStorageKey={STORAGE_KEYS.activityBarExpanded}
        bridgeStatus={bridgeStatus}
        bridgePort={port}
        onBridgeRetry={retry}
        onBridgeCopyDiagnostics={copyDiagnostics}
        onOmniboxSubmit={() => setPaletteOpen(true)}
        onOpenSettings={() => go(PATHS.settings)}
        onOpenHelp={() => setHelpOpen(true)}
        userInfo={USER_INFO}
        onSignOut={onSignOut}
        statusBarLeftSlot={<SchemaStatusChip bridgeStatus={bridgeStatus} />}
        rightPanelSlot={<CopilotOutlet />}
        rightPanelVisible={copilotOpen}
        onToggleRightPanel={toggleCopilot}
        bottomDock={BOTTOM_DOCK}
        pathname={pathname}
        LinkComponent={RouterLink}
      >
        {children}
      </AppShell>
      {/* After the frame: the outlet takes the host's element before the host's effects run. */}
      <KeptCopilot open={copilotOpen} onClose={closeCopilot} />
      <OpenedOnce open={paletteOpen}>
        <CommandPalette
          open={paletteOpen}
          onOpenChange={setPaletteOpen}
          commands={buildPaletteCommands(commandContext)}
          placeholder="Type a Corvane command…"
        />
      </OpenedOnce>
      <AssistantWatchersSlot bridgeOffline={bridgeStatus === "offline"} />
      <CloseDuringRunGuard
        endsRun={closeEndsBackgroundRun}
        endsRunNow={closeEndsBackgroundRunNow}
      />
      <OpenedOnce open={helpOpen}>
        <HelpFeedbackModal
          open={helpOpen}
          onOpenChange={setHelpOpen}
          diagnostics={helpDiagnostics}
          onSubmit={sendFeedback}
        />
      </OpenedOnce>
      <OnboardingSequence
        firstVisitKey={CORVANE_FIRST_VISIT_KEY}
        appName="Corvane"
        welcome={CORVANE_WELCOME}
        bridgeStatus={bridgeStatus}
        bridgePort={port}
        onRetryBridge={retry}
        onOpenBridgeSettings={() => go(PATHS.settings)}
        onComplete={finishFirstRun}
      />
    </>
  );
}

/**
 * The frame around every page: chord registry, toasts, the program's commands, the frame with this
 * program's content, the command palette and the dialogs of the first run and of help.
 */
export function AppShellWrapper({ children }: { children?: ReactNode }) {
  return (
    <ChordProvider>
      <ToastProvider>
        <WrappedFrame>{children}</WrappedFrame>
      </ToastProvider>
    </ChordProvider>
  );
}
