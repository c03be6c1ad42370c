import { Activity, Suspense, useCallback, useMemo, useState } from "react";
import { createPortal } from "react-dom";
import { loadCopilotHost } from "../assistant/host/copilotHostSlot.tsx";
import { ErrorBoundary } from "../frame/errors/ErrorBoundary.tsx";
import { useWhenIdle } from "../kit/scriptChunk.ts";
import { AssistantHostSlot } from "./laterSlots.tsx";

// The copilot is drawn ahead while the page is idle and the panel closed: hidden, out of the
// document, its effects not started (no read goes out). Opening the panel moves the drawn host
// into the frame and starts them, so the open itself does little. Each close ends that host, as
// closing always did, and the next one is drawn ahead in its place.

const IDLE_TIMEOUT_MS = 2000;
const FALLBACK_DELAY_MS = 300;

// The one element the host is drawn into, wherever the frame shows it.
let keptNode: HTMLDivElement | null = null;

function hostNode(): HTMLDivElement {
  if (keptNode === null) {
    keptNode = document.createElement("div");
    keptNode.style.display = "contents";
  }
  return keptNode;
}

/** The place in the frame's panel where the copilot shows. */
export function CopilotOutlet() {
  const adopt = useCallback((place: HTMLDivElement | null) => {
    if (place !== null) place.appendChild(hostNode());
  }, []);
  return <div ref={adopt} className="contents" />;
}

export interface KeptCopilotProps {
  open: boolean;
  onClose: () => void;
}

/** The copilot host, drawn ahead once its script is in; shown in the outlet while `open`. */
export function KeptCopilot({ open, onClose }: KeptCopilotProps) {
  const [loaded, setLoaded] = useState(false);
  // Counts the closes: each one ends the host that was shown.
  const [round, setRound] = useState(0);
  const [shown, setShown] = useState(open);
  if (shown !== open) {
    setShown(open);
    if (!open) setRound(round + 1);
  }
  const load = useCallback(() => {
    void loadCopilotHost().then(
      () => setLoaded(true),
      () => undefined,
    );
  }, []);
  useWhenIdle(load, IDLE_TIMEOUT_MS, FALLBACK_DELAY_MS);
  // The same element from one render of the frame to the next: the host drawn ahead is not drawn
  // again for a change of the frame, nor when it is shown.
  const host = useMemo(
    () => (
      <ErrorBoundary key={round}>
        <Suspense fallback={null}>
          <AssistantHostSlot onClose={onClose} />
        </Suspense>
      </ErrorBoundary>
    ),
    [round, onClose],
  );
  if (!open && !loaded) return null;
  return createPortal(<Activity mode={open ? "visible" : "hidden"}>{host}</Activity>, hostNode());
}
