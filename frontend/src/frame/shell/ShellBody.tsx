import { useRef, useState, type ReactNode, type RefObject } from "react";
import {
  Group,
  Panel,
  Separator,
  usePanelRef,
  type Layout,
  type PanelImperativeHandle,
} from "react-resizable-panels";

import { cn } from "../../kit/cn.ts";
import type {
  ActivitySection,
  BottomDockSettings,
  BridgeStatusWord,
  ProductAccentName,
} from "../types.ts";
import { ACTIVITY_BAR_EXPANDED_WIDTH, ACTIVITY_BAR_WIDTH, ActivityBar } from "./ActivityBar.tsx";
import { BottomDock } from "./BottomDock.tsx";
import { BridgeErrorBanner } from "./BridgeErrorBanner.tsx";

export const DOCK_PANE = { min: 120, max: 600, preferred: 240 } as const;
export const RIGHT_PANE = { min: 288, max: 560, preferred: 360 } as const;

const SEPARATOR = cn(
  "relative z-10 shrink-0 outline-none transition-colors duration-[var(--duration-fast)]",
  "data-[separator=hover]:bg-accent-current/50",
  "data-[separator=active]:bg-accent-current data-[separator=focus]:bg-accent-current",
);

// Panes keep their own scrolling; the library's default would scroll the pane itself.
const CLIP = { overflow: "hidden" } as const;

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

/** Whether the split view holds the pane collapsed; false while it is not laid out yet. */
function isCollapsed(pane: RefObject<PanelImperativeHandle | null>): boolean {
  try {
    return pane.current?.isCollapsed() === true;
  } catch {
    return false;
  }
}

/**
 * A pane shown again comes back at its preferred size when the split view remembers it as
 * collapsed (it was dragged closed before it was hidden). Answers the pane's resize handler.
 */
function useOpenOnShow(
  pane: RefObject<PanelImperativeHandle | null>,
  preferred: number,
  onResize?: () => void,
): () => void {
  const laidOut = useRef(false);
  return () => {
    onResize?.();
    if (laidOut.current) return;
    laidOut.current = true;
    if (!isCollapsed(pane)) return;
    requestAnimationFrame(() => {
      try {
        pane.current?.resize(preferred);
      } catch {
        // Not laid out any more: nothing to restore.
      }
    });
  };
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
  const onResize = useOpenOnShow(pane, RIGHT_PANE.preferred, () =>
    setCollapsed(isCollapsed(pane)),
  );
  return (
    <>
      <Separator
        id="app-shell-right-separator"
        aria-label="Resize right panel"
        className={cn(SEPARATOR, "w-px bg-[var(--shell-border)]")}
      />
      <Panel
        id="app-shell-right-pane"
        data-testid="app-shell-right-panel"
        data-layout="dock"
        panelRef={pane}
        collapsible
        collapsedSize={0}
        minSize={RIGHT_PANE.min}
        maxSize={RIGHT_PANE.max}
        defaultSize={RIGHT_PANE.preferred}
        groupResizeBehavior="preserve-pixel-size"
        onResize={onResize}
        className="flex flex-col bg-surface-panel"
        style={CLIP}
      >
        <div inert={collapsed} className="flex min-h-0 flex-1 flex-col">
          {children}
        </div>
      </Panel>
    </>
  );
}

function DockPane({
  pane,
  settings,
  onOpenChange,
}: {
  pane: RefObject<PanelImperativeHandle | null>;
  settings: BottomDockSettings;
  onOpenChange: (open: boolean) => void;
}) {
  const onResize = useOpenOnShow(pane, DOCK_PANE.preferred);
  return (
    <>
      <Separator
        id="app-shell-dock-separator"
        aria-label="Resize bottom dock"
        className={cn(SEPARATOR, "h-px")}
      />
      <Panel
        id="app-shell-dock-pane"
        data-testid="app-shell-bottom-dock"
        panelRef={pane}
        collapsible
        collapsedSize={0}
        minSize={DOCK_PANE.min}
        maxSize={DOCK_PANE.max}
        defaultSize={DOCK_PANE.preferred}
        groupResizeBehavior="preserve-pixel-size"
        onResize={onResize}
        style={CLIP}
      >
        <BottomDock {...settings} open onOpenChange={onOpenChange} />
      </Panel>
    </>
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
              {props.children}
            </main>
          </Panel>
          {bottomDock !== undefined && dockOpen && (
            <DockPane pane={dockPane} settings={bottomDock} onOpenChange={setDockOpen} />
          )}
        </Group>
      </Panel>
      {!narrow && rightPanel !== null && <RightPane>{rightPanel}</RightPane>}
    </Group>
  );
}
