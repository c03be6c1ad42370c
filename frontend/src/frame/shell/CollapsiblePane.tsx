import { useRef, type ComponentProps, type ReactNode, type RefObject } from "react";
import { Panel, Separator, type PanelImperativeHandle } from "react-resizable-panels";

import { cn } from "../../kit/cn.ts";

/** A pane's size limits and the size it opens at, in pixels. */
export interface PaneSizes {
  min: number;
  max: number;
  preferred: number;
}

const SEPARATOR = cn(
  "relative z-10 shrink-0 outline-none transition-colors duration-fast",
  "data-[separator=hover]:bg-accent-current/50",
  "data-[separator=active]:bg-accent-current data-[separator=focus]:bg-accent-current",
);

// Panes keep their own scrolling; the library's default would scroll the pane itself.
export const CLIP = { overflow: "hidden" } as const;

/** Whether the split view holds the pane collapsed; false while it is not laid out yet. */
export function isCollapsed(pane: RefObject<PanelImperativeHandle | null>): boolean {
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

type PanelProps = Omit<
  ComponentProps<typeof Panel>,
  "id" | "panelRef" | "onResize" | "minSize" | "maxSize" | "defaultSize" | "children"
>;

export interface CollapsiblePaneProps extends PanelProps {
  /** Names the ids: `app-shell-{name}-separator` and `app-shell-{name}-pane`. */
  name: string;
  /** The resize handle's accessible name. */
  handleLabel: string;
  /** The handle's line: its thickness and colour. */
  handleClassName: string;
  sizes: PaneSizes;
  pane: RefObject<PanelImperativeHandle | null>;
  onResize?: () => void;
  children: ReactNode;
}

/**
 * A pane of the split view behind a resize handle (pointer and keyboard): it opens at its
 * preferred size, keeps its pixel size when the window changes and can be dragged closed.
 */
export function CollapsiblePane({
  name,
  handleLabel,
  handleClassName,
  sizes,
  pane,
  onResize,
  children,
  ...panel
}: CollapsiblePaneProps) {
  const resized = useOpenOnShow(pane, sizes.preferred, onResize);
  return (
    <>
      <Separator
        id={`app-shell-${name}-separator`}
        aria-label={handleLabel}
        className={cn(SEPARATOR, handleClassName)}
      />
      <Panel
        style={CLIP}
        {...panel}
        id={`app-shell-${name}-pane`}
        panelRef={pane}
        collapsible
        collapsedSize={0}
        minSize={sizes.min}
        maxSize={sizes.max}
        defaultSize={sizes.preferred}
        groupResizeBehavior="preserve-pixel-size"
        onResize={resized}
      >
        {children}
      </Panel>
    </>
  );
}
