import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type RefObject,
} from "react";
import { createPortal } from "react-dom";
import { Button } from "../../kit/Button.tsx";
import { useShortcut } from "../../kit/chords/ChordContext.ts";
import { cn } from "../../kit/cn.ts";
import { clearWindowArea } from "../../kit/windowArea.ts";
import { COACH_MARK_WIDTH, EDGE_MARGIN, placeCoachMark, type Placement } from "./placement.ts";

export const EXIT_MS = 160;

export interface CoachMarkProps {
  anchor: RefObject<HTMLElement | null>;
  title: string;
  body: string;
  step: { index: number; total: number };
  persistKey: string;
  onNext: () => void;
  onDismiss: () => void;
  nextLabel?: string;
  dismissLabel?: string;
}

/** Marks the anchor while the bubble points at it and puts its own values back afterwards. */
function useAnchorHighlight(target: HTMLElement | null) {
  useEffect(() => {
    if (target === null) return;
    const outline = target.style.outline;
    const outlineOffset = target.style.outlineOffset;
    const attribute = target.getAttribute("data-coach-anchor");
    target.style.outline = "2px solid var(--shell-accent-current)";
    target.style.outlineOffset = "2px";
    target.setAttribute("data-coach-anchor", "true");
    return () => {
      target.style.outline = outline;
      target.style.outlineOffset = outlineOffset;
      if (attribute === null) target.removeAttribute("data-coach-anchor");
      else target.setAttribute("data-coach-anchor", attribute);
    };
  }, [target]);
}

/** A small bubble anchored to a page element, with skip and next. */
export function CoachMark({
  anchor,
  title,
  body,
  step,
  persistKey,
  onNext,
  onDismiss,
  nextLabel = "Next",
  dismissLabel = "Skip tour",
}: CoachMarkProps) {
  const titleId = useId();
  const markRef = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const [target, setTarget] = useState<HTMLElement | null>(null);
  // Hidden while the anchor is not on the page; measured again once it is back.
  const [missing, setMissing] = useState(false);
  const missingNow = useRef(false);
  // The body lies outside the frame's product accent: the mark takes its anchor's.
  const [accent, setAccent] = useState<string | undefined>(undefined);
  const [leaving, setLeaving] = useState(false);
  const [gone, setGone] = useState(false);
  const acted = useRef(false);
  const exitTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const place = useCallback(() => {
    const element = anchor.current;
    if (element === null || !element.isConnected) {
      missingNow.current = true;
      setMissing(true);
      setTarget(null);
      setPlacement(null);
      return;
    }
    if (missingNow.current) {
      missingNow.current = false;
      setMissing(false);
      return;
    }
    const height = markRef.current?.getBoundingClientRect().height ?? 0;
    setTarget(element);
    setAccent(
      element.closest("[data-product-accent]")?.getAttribute("data-product-accent") ?? undefined,
    );
    setPlacement(
      placeCoachMark(element.getBoundingClientRect(), height, clearWindowArea(EDGE_MARGIN)),
    );
  }, [anchor]);

  useLayoutEffect(() => {
    if (!missing) {
      place();
      return;
    }
    // Waits for the anchor to join the page.
    const watcher = new MutationObserver(place);
    watcher.observe(document.body, { childList: true, subtree: true });
    return () => watcher.disconnect();
  }, [missing, place]);

  useLayoutEffect(() => {
    // The anchor may mount in the frame after the bubble's.
    const frame = requestAnimationFrame(place);
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [place]);

  useAnchorHighlight(gone ? null : target);

  const act = useCallback((action: () => void) => {
    if (acted.current) return;
    acted.current = true;
    action();
    setLeaving(true);
    exitTimer.current = setTimeout(() => setGone(true), EXIT_MS);
  }, []);
  useEffect(
    () => () => {
      if (exitTimer.current !== null) clearTimeout(exitTimer.current);
    },
    [],
  );

  // Escape skips before the page's shortcuts see it, and still reaches the page afterwards.
  useShortcut(
    {
      chord: "escape",
      scope: "layer",
      capture: true,
      anyModifiers: true,
      handler: () => {
        act(onDismiss);
        return false;
      },
    },
    !leaving,
  );

  if (gone) return null;
  return createPortal(
    <div
      ref={markRef}
      role="dialog"
      aria-labelledby={titleId}
      data-coach-key={persistKey}
      data-product-accent={accent}
      hidden={missing || undefined}
      style={{
        width: COACH_MARK_WIDTH,
        left: placement?.left ?? 0,
        top: placement?.top ?? 0,
        visibility: placement === null ? "hidden" : "visible",
      }}
      className={cn(
        "fixed z-tooltip rounded-data border border-accent-current/30",
        "bg-surface-overlay p-4 text-text-primary shadow-console-md",
        leaving ? "animate-coach-mark-out" : "animate-coach-mark-in",
      )}
    >
      <h2 id={titleId} className="text-desktop-base font-semibold text-text-primary">
        {title}
      </h2>
      <p className="mt-1 text-desktop-sm text-text-secondary">{body}</p>
      <div className="mt-4 flex items-center justify-between gap-desktop-sm">
        <Button variant="ghost" size="sm" onClick={() => act(onDismiss)}>
          {dismissLabel}
        </Button>
        <div className="flex items-center gap-desktop-sm">
          <span className="text-desktop-xs text-text-secondary">
            {step.index}/{step.total}
          </span>
          <Button size="sm" onClick={() => act(onNext)}>
            {nextLabel}
          </Button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
