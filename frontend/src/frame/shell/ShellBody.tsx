import { useState, type ReactNode } from "react";
import { Group, Panel, usePanelRef, type Layout } from "react-resizable-panels";

import type {
  ActivitySection,
  BottomDockSettings,
  BridgeStatusWord,
  ProductAccentName,
} from "../types.ts";
import { PaneBoundary } from "../errors/PaneBoundary.tsx";
import { ACTIVITY_BAR_EXPANDED_WIDTH, ACTIVITY_BAR_WIDTH, ActivityBar } from "./ActivityBar.tsx";
import { BottomDock } from "./BottomDock.tsx";
import { BridgeErrorBanner } from "./BridgeErrorBanner.tsx";
import { CLIP, CollapsiblePane, isCollapsed, type PaneSizes } from "./CollapsiblePane.tsx";

export const DOCK_PANE: PaneSizes = { min: 120, max: 600, preferred: 240 };
export const RIGHT_PANE: PaneSizes = { min: 288, max: 560, preferred: 360 };

export interface ShellBodyProps {
  narrow: boolean;
  productAccent: ProductAccentName;
  sections: ActivitySection[];
  pathname: string;
  onActivityBarSelect: (href: string) => void;
  expanded: boolean;
  bridgeStatus: BridgeStatusWord;
  hideBridgeBanner: boolean;
  bridgePort?: number;
  onBridgeRetry?: () => void;
  onBridgeCopyDiagnostics?: () => void;
  bottomDock?: BottomDockSettings;
  dockOpen: boolean;
  setDockOpen: (open: boolean) => void;
  /** The right panel's content when the wide layout shows it. */
  rightPanel: ReactNode | null;
  children?: ReactNode;
}

function ActivityPane({
  expanded,
  ...bar
}: Pick<ShellBodyProps, "expanded" | "productAccent" | "sections" | "pathname"> & {
  onSelect: (href: string) => void;
}) {
  // Fixed at the bar's width: the split view re-lays out when the limits change.
  const width = expanded ? ACTIVITY_BAR_EXPANDED_WIDTH : ACTIVITY_BAR_WIDTH;
  return (
    <Panel
      id="app-shell-activity-pane"
      defaultSize={width}
      minSize={width}
      maxSize={width}
      disabled
      groupResizeBehavior="preserve-pixel-size"
      style={CLIP}
    >
      <ActivityBar
        sections={bar.sections}
        activeHref={bar.pathname}
        onSelect={bar.onSelect}
        expanded={expanded}
        productAccent={bar.productAccent}
      />
    </Panel>
  );
}

function RightPane({ children }: { children: ReactNode }) {
  const pane = usePanelRef();
  const [collapsed, setCollapsed] = useState(false);
  return (
    <CollapsiblePane
      name="right"
      handleLabel="Resize right panel"
      handleClassName="w-px bg-shell-border"
      sizes={RIGHT_PANE}
      pane={pane}
      onResize={() => setCollapsed(isCollapsed(pane))}
      data-testid="app-shell-right-panel"
      data-layout="dock"
      className="flex flex-col bg-surface-panel"
    >
      <div inert={collapsed} className="flex min-h-0 flex-1 flex-col">
        {children}
      </div>
    </CollapsiblePane>
  );
}

/** The split-pane body: activity bar, page with its dock, right panel. */
export function ShellBody(props: ShellBodyProps) {
  const { narrow, bottomDock, dockOpen, setDockOpen, rightPanel } = props;
  const dockPane = usePanelRef();

  // The user dragged the dock pane closed.
  const onCentreLayout = (_layout: Layout, meta: { isUserInteraction: boolean }) => {
    if (meta.isUserInteraction && dockOpen && isCollapsed(dockPane)) {
      setDockOpen(false);
    }
  };

  return (
    <Group id="app-shell-body" orientation="horizontal" className="min-h-0 flex-1">
      {!narrow && (
        <ActivityPane
          expanded={props.expanded}
          productAccent={props.productAccent}
          sections={props.sections}
          pathname={props.pathname}
          onSelect={props.onActivityBarSelect}
        />
      )}
      <Panel id="app-shell-centre" style={CLIP}>
        <Group id="app-shell-centre-split" orientation="vertical" onLayoutChanged={onCentreLayout}>
          <Panel id="app-shell-page" className="flex flex-col" style={CLIP}>
            {!props.hideBridgeBanner && (
              <BridgeErrorBanner
                bridgeStatus={props.bridgeStatus}
                bridgePort={props.bridgePort}
                onRetry={props.onBridgeRetry}
                onCopyDiagnostics={props.onBridgeCopyDiagnostics}
              />
            )}
            <main
              id="main-content"
              tabIndex={-1}
              data-testid="app-shell-main"
              className="min-h-0 flex-1 overflow-auto focus:outline-none"
            >
              <PaneBoundary pane="page" resetKeys={[props.pathname]}>
                {props.children}
              </PaneBoundary>
            </main>
          </Panel>
          {bottomDock !== undefined && dockOpen && (
            <CollapsiblePane
              name="dock"
              handleLabel="Resize bottom dock"
              handleClassName="h-px"
              sizes={DOCK_PANE}
              pane={dockPane}
              data-testid="app-shell-bottom-dock"
            >
              <BottomDock {...bottomDock} open onOpenChange={setDockOpen} />
            </CollapsiblePane>
          )}
        </Group>
      </Panel>
      {!narrow && rightPanel !== null && <RightPane>{rightPanel}</RightPane>}
    </Group>
  );
}
