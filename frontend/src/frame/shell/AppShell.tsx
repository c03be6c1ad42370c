import { useEffect, useRef } from "react";

import { useChord, useShortcut } from "../../kit/chords/ChordContext.ts";
import { cn } from "../../kit/cn.ts";
import { ProductAccentProvider } from "../../kit/productAccent.tsx";
import { useIsNarrowViewport, useSettingsShortcut } from "../../kit/shellHooks.ts";
import { applyPersistedHighContrast } from "../../shared/highContrast.ts";
import { Titlebar } from "../titlebar/Titlebar.tsx";
import type { AppShellProps, TitlebarProps } from "../types.ts";
import { ActivityBar } from "./ActivityBar.tsx";
import { CompactOverlay } from "./CompactOverlay.tsx";
import { ShellBody, type ShellBodyProps } from "./ShellBody.tsx";
import { StatusBar } from "./StatusBar.tsx";
import { DEFAULT_ACTIVITY_BAR_KEY, useFocusReturn, useShellFrame } from "./useShellFrame.ts";

// What the frame hands on to the title bar and the body unchanged.
const TITLEBAR_PASS_THROUGH = [
  "productName",
  "breadcrumbSegments",
  "LinkComponent",
  "macTrafficLightSpacer",
  "appIcon",
  "hideOmnibox",
  "userInfo",
  "onSignOut",
  "onOpenSettings",
  "onOpenHelp",
  "omniboxValue",
  "onOmniboxChange",
  "onOmniboxSubmit",
] as const satisfies readonly (keyof AppShellProps & keyof TitlebarProps)[];
const BODY_PASS_THROUGH = [
  "productAccent",
  "pathname",
  "onActivityBarSelect",
  "bridgeStatus",
  "bridgePort",
  "onBridgeRetry",
  "onBridgeCopyDiagnostics",
  "bottomDock",
] as const satisfies readonly (keyof AppShellProps & keyof ShellBodyProps)[];

function pick<T, K extends keyof T>(source: T, keys: readonly K[]): Pick<T, K> {
  return Object.fromEntries(keys.map((key) => [key, source[key]])) as Pick<T, K>;
}

/** The window's chrome: title bar, activity bar, page with dock, right panel and status bar. */
export function AppShell(props: AppShellProps) {
  const {
    productAccent,
    activityBarSections,
    onActivityBarSelect,
    bridgeStatus,
    pathname,
    bottomDock,
    rightPanelSlot,
    onToggleRightPanel,
    onOpenSettings,
  } = props;
  const narrow = useIsNarrowViewport();
  const frame = useShellFrame({
    activityBarKey: props.activityBarExpandedStorageKey ?? DEFAULT_ACTIVITY_BAR_KEY,
    bottomDock,
    narrow,
  });
  const sidebarToggleRef = useRef<HTMLButtonElement>(null);
  const rightPanelToggleRef = useRef<HTMLButtonElement>(null);

  const hasDock = bottomDock !== undefined;
  const hasRightPanel =
    rightPanelSlot !== undefined && rightPanelSlot !== null && rightPanelSlot !== false;
  const rightPanelVisible = props.rightPanelVisible ?? true;
  const showRightPanel = hasRightPanel && rightPanelVisible;
  const sidebarOverlayShown = narrow && frame.overlayOpen;
  const rightOverlayShown = narrow && showRightPanel;

  useEffect(() => {
    applyPersistedHighContrast();
  }, []);
  useSettingsShortcut(() => onOpenSettings?.());

  const toggleDock = () => frame.setDockOpen(!frame.dockOpen);
  useChord({
    chord: "ctrl+b",
    label: "Toggle left pane",
    scope: "global",
    testId: "toggle-left-pane",
    handler: frame.toggleLeftPane,
  });
  useChord(
    {
      chord: "ctrl+j",
      label: "Toggle bottom dock",
      scope: "global",
      testId: "toggle-dock",
      handler: toggleDock,
    },
    hasDock,
  );
  useChord(
    {
      chord: "ctrl+alt+b",
      label: "Toggle right pane",
      scope: "global",
      testId: "toggle-right-pane",
      handler: () => onToggleRightPanel?.(),
    },
    hasRightPanel && onToggleRightPanel !== undefined,
  );

  const { setOverlayOpen } = frame;
  useShortcut(
    { chord: "escape", scope: "surface", handler: () => setOverlayOpen(false) },
    sidebarOverlayShown,
  );
  useFocusReturn(sidebarOverlayShown, narrow, sidebarToggleRef);
  useFocusReturn(rightOverlayShown, narrow, rightPanelToggleRef);

  // Through the registry: the panel's content may be drawn elsewhere in the page's tree and only
  // placed here, so its key presses need not pass this element's handlers.
  useShortcut(
    { chord: "escape", scope: "surface", handler: () => onToggleRightPanel?.() },
    rightOverlayShown,
  );

  return (
    <ProductAccentProvider accent={productAccent}>
      <div
        data-testid="app-shell"
        data-product-accent={productAccent}
        data-layout={narrow ? "compact" : "workspace"}
        className={cn(
          "flex h-dvh w-full flex-col overflow-hidden bg-surface text-text-primary",
          props.className,
        )}
      >
        <Titlebar
          {...pick(props, TITLEBAR_PASS_THROUGH)}
          productAccent={productAccent}
          pathname={pathname}
          compact={props.titlebarCompact ?? false}
          sidebarVisible={narrow ? frame.overlayOpen : frame.expanded}
          onToggleSidebar={frame.toggleLeftPane}
          sidebarToggleRef={sidebarToggleRef}
          {...(hasDock && {
            bottomDockVisible: frame.dockOpen,
            onToggleBottomDock: toggleDock,
          })}
          {...(hasRightPanel && {
            rightPanelVisible,
            onToggleRightPanel,
            rightPanelToggleRef,
            rightPanelDot: props.rightPanelDot,
          })}
        />
        <div className="relative flex min-h-0 flex-1 flex-col">
          <ShellBody
            {...pick(props, BODY_PASS_THROUGH)}
            narrow={narrow}
            sections={activityBarSections}
            expanded={frame.expanded}
            hideBridgeBanner={props.hideBridgeBanner ?? false}
            dockOpen={frame.dockOpen}
            setDockOpen={frame.setDockOpen}
            rightPanel={showRightPanel ? rightPanelSlot : null}
          >
            {props.children}
          </ShellBody>
          {rightOverlayShown && (
            <CompactOverlay
              label="Vantry assistant"
              testId="app-shell-right-panel"
              backdropTestId="app-shell-right-panel-backdrop"
              onBackdropClick={() => onToggleRightPanel?.()}
              layer="panel"
              data-layout="overlay"
              className="right-0 w-full max-w-[28rem] border-l border-shell-border"
            >
              {rightPanelSlot}
            </CompactOverlay>
          )}
          {sidebarOverlayShown && (
            <CompactOverlay
              label="Activity bar"
              testId="app-shell-sidebar-overlay"
              backdropTestId="app-shell-sidebar-backdrop"
              onBackdropClick={() => setOverlayOpen(false)}
              layer="sidebar"
              className="left-0 w-[200px] border-r border-shell-border"
            >
              <ActivityBar
                sections={activityBarSections}
                activeHref={pathname}
                expanded
                productAccent={productAccent}
                onSelect={(href) => {
                  onActivityBarSelect(href);
                  setOverlayOpen(false);
                }}
              />
            </CompactOverlay>
          )}
        </div>
        <div data-testid="app-shell-status-bar-wrapper" className="shrink-0">
          <StatusBar
            bridgeStatus={bridgeStatus}
            showWhenHealthy={props.showBridgeWhenHealthy ?? false}
            leftSlot={props.statusBarLeftSlot}
            rightSlot={props.statusBarRightSlot}
          />
        </div>
      </div>
    </ProductAccentProvider>
  );
}
