import { ChevronDown, ChevronUp } from "lucide-react";
import { useEffect, useId, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

import { cn } from "../../kit/cn.ts";
import { PaneBoundary } from "../errors/PaneBoundary.tsx";
import { TabButton } from "../../kit/TabButton.tsx";
import { Tooltip } from "../../kit/Tooltip.tsx";
import type { BottomDockProps, DockTab } from "../types.ts";
import { readDockRecord, storeDockRecord } from "./dockRecord.ts";

export const DOCK_DEFAULT_HEIGHT = 240;
export const DOCK_MIN_HEIGHT = 160;
export const DOCK_MAX_HEIGHT = 480;

function initialTabId(tabs: DockTab[], wanted: string | undefined): string {
  if (wanted !== undefined && tabs.some((tab) => tab.id === wanted)) return wanted;
  return tabs[0]?.id ?? "";
}

function clamp(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}

/** The tabbed area under the page: run output, logs and the like. */
export function BottomDock({
  storageKey,
  tabs,
  defaultOpen = false,
  defaultActiveTabId,
  defaultHeight = DOCK_DEFAULT_HEIGHT,
  minHeight = DOCK_MIN_HEIGHT,
  maxHeight = DOCK_MAX_HEIGHT,
  open,
  onOpenChange,
  onActiveTabChange,
  className,
}: BottomDockProps) {
  const controlled = open !== undefined;
  const [ownOpen, setOwnOpen] = useState(defaultOpen);
  const [activeTabId, setActiveTabId] = useState(() => initialTabId(tabs, defaultActiveTabId));
  const [height, setHeight] = useState(defaultHeight);
  const [loadedKey, setLoadedKey] = useState<string | null>(null);
  const isOpen = open ?? ownOpen;
  const endDrag = useRef<(() => void) | null>(null);
  const ids = useId();

  // The record is read with the props of the render that changed the key.
  const loadProps = useRef({ controlled, tabs, minHeight, maxHeight });
  useEffect(() => {
    loadProps.current = { controlled, tabs, minHeight, maxHeight };
  });
  useEffect(() => {
    const { controlled, tabs, minHeight, maxHeight } = loadProps.current;
    const record = readDockRecord(storageKey);
    if (record !== null) {
      if (!controlled) setOwnOpen(record.open);
      if (tabs.some((tab) => tab.id === record.activeTabId)) setActiveTabId(record.activeTabId);
      if (record.height >= minHeight && record.height <= maxHeight) setHeight(record.height);
    }
    setLoadedKey(storageKey);
  }, [storageKey]);

  useEffect(() => {
    if (loadedKey !== storageKey) return;
    storeDockRecord(storageKey, { open: isOpen, activeTabId, height });
  }, [loadedKey, storageKey, isOpen, activeTabId, height]);

  useEffect(() => () => endDrag.current?.(), []);

  const requestOpen = (next: boolean) => {
    if (!controlled) setOwnOpen(next);
    onOpenChange?.(next);
  };

  const chooseTab = (id: string) => {
    setActiveTabId(id);
    onActiveTabChange?.(id);
    if (!isOpen) requestOpen(true);
  };

  const startDrag = (event: ReactMouseEvent) => {
    event.preventDefault();
    endDrag.current?.();
    const startY = event.clientY;
    const startHeight = height;
    const onMove = (move: MouseEvent) => {
      setHeight(clamp(startHeight + (startY - move.clientY), minHeight, maxHeight));
    };
    const stop = () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", stop);
      endDrag.current = null;
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", stop);
    endDrag.current = stop;
  };

  const activeTab = tabs.find((tab) => tab.id === activeTabId) ?? tabs[0];
  const tabDomId = (id: string) => `${ids}-tab-${id}`;
  const panelDomId = `${ids}-panel`;
  const toggleLabel = isOpen ? "Collapse bottom dock" : "Expand bottom dock";

  return (
    <section
      data-testid="bottom-dock"
      data-open={isOpen ? "true" : "false"}
      aria-label="Bottom dock"
      className={cn(
        "flex h-full min-h-0 flex-col border-t border-shell-border bg-surface-panel",
        className,
      )}
    >
      {isOpen && (
        <div
          aria-hidden
          data-testid="bottom-dock-resize-handle"
          data-split-managed="true"
          className="h-0 shrink-0 cursor-row-resize"
          onMouseDown={startDrag}
        />
      )}
      <div
        data-testid="bottom-dock-strip"
        className={cn(
          "flex h-7 shrink-0 items-stretch pl-1 pr-1",
          isOpen && "border-b border-shell-border",
        )}
      >
        <div
          role="tablist"
          aria-label="Bottom dock tabs"
          className="flex min-w-0 flex-1 items-stretch gap-0.5 overflow-x-auto"
        >
          {tabs.map((tab) => {
            const selected = isOpen && tab.id === activeTab?.id;
            return (
              <TabButton
                key={tab.id}
                id={tabDomId(tab.id)}
                data-testid={`bottom-dock-tab-${tab.id}`}
                selected={selected}
                panelId={panelDomId}
                onClick={() => chooseTab(tab.id)}
                className={cn(
                  "relative flex shrink-0 items-center gap-1.5 px-2.5",
                  "text-[11px] font-semibold tracking-[0.08em]",
                  "transition-colors duration-fast",
                  "focus-visible:outline-offset-[-2px]",
                  selected ? "text-text-primary" : "text-text-tertiary hover:text-text-secondary",
                )}
              >
                {tab.label.toUpperCase()}
                {tab.badge !== undefined && tab.badge !== null && (
                  <span
                    className={cn(
                      "inline-flex h-4 min-w-4 items-center justify-center rounded-full px-1",
                      "bg-surface-overlay text-[10px] leading-none text-text-secondary",
                    )}
                  >
                    {tab.badge}
                  </span>
                )}
                {selected && (
                  <span
                    aria-hidden
                    className="absolute inset-x-2 bottom-0 h-0.5 rounded-full bg-accent-current"
                  />
                )}
              </TabButton>
            );
          })}
        </div>
        <Tooltip content={toggleLabel} placement="top">
          <button
            type="button"
            data-testid="bottom-dock-toggle"
            aria-label={toggleLabel}
            aria-expanded={isOpen}
            onClick={() => requestOpen(!isOpen)}
            className={cn(
              "my-0.5 inline-flex w-6 shrink-0 items-center justify-center rounded",
              "text-text-tertiary hover:bg-surface-raised hover:text-text-primary",
              "focus-visible:outline-offset-[-2px]",
            )}
          >
            {isOpen ? <ChevronDown size={14} aria-hidden /> : <ChevronUp size={14} aria-hidden />}
          </button>
        </Tooltip>
      </div>
      {isOpen && activeTab !== undefined && (
        <div
          role="tabpanel"
          id={panelDomId}
          aria-labelledby={tabDomId(activeTab.id)}
          data-testid="bottom-dock-content"
          className="min-h-0 flex-1 overflow-auto"
        >
          <PaneBoundary key={activeTab.id} pane={`dock tab "${activeTab.id}"`}>
            {activeTab.content}
          </PaneBoundary>
        </div>
      )}
    </section>
  );
}
