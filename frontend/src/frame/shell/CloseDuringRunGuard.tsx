import { Suspense, useEffect, useRef, useState } from "react";
import { lazyNamed } from "../../kit/lazyNamed.ts";
import { ErrorBoundary } from "../errors/ErrorBoundary.tsx";
import { setWindowCloseGuard } from "../titlebar/closeGuard.ts";
import { runWindowOperation } from "../titlebar/currentWindow.ts";

export const CLOSE_DURING_RUN_TITLE = "A background run is still going";
export const CLOSE_DURING_RUN_TEXT =
  "It runs on the Bridge that Corvane started, which stops when this window closes. Closing now ends the run and its result is lost.";

/** The dialog, as a component of its own for each try: a failed load stays failed. */
function lazyDialog() {
  return lazyNamed(() => import("./CloseDuringRunDialog.tsx"), "CloseDuringRunDialog");
}

export interface CloseDuringRunGuardProps {
  /** Whether closing now would end a background run. */
  endsRun: () => Promise<boolean>;
  /** The same, answered at once: the page's unload cannot wait. */
  endsRunNow: () => boolean;
}

/**
 * Before the window closes during such a run, asks whether to keep it open: when the page closes
 * it (the title bar), and when the host asks the page before a close of its own (the window
 * manager's), through `beforeunload`. The host lets a reload go ahead whatever the page answers.
 */
export function CloseDuringRunGuard({ endsRun, endsRunNow }: CloseDuringRunGuardProps) {
  const [asking, setAsking] = useState(false);
  // The dialog comes from its own script, loaded the first time the guard asks.
  const [Dialog, setDialog] = useState<ReturnType<typeof lazyDialog> | null>(null);
  if (asking && Dialog === null) setDialog(() => lazyDialog());
  const check = useRef(endsRun);
  const checkNow = useRef(endsRunNow);
  const answer = useRef<((close: boolean) => void) | null>(null);
  // Set once the close is decided: the unload that follows is not held again.
  const leaving = useRef(false);
  useEffect(() => {
    check.current = endsRun;
    checkNow.current = endsRunNow;
  });

  useEffect(() => {
    const ask = () => {
      answer.current?.(false);
      return new Promise<boolean>((resolve) => {
        answer.current = resolve;
        setAsking(true);
      });
    };
    const remove = setWindowCloseGuard(async () => {
      if (await check.current()) {
        if (!(await ask())) return false;
      }
      leaving.current = true;
      return true;
    });
    let later: number | undefined;
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      if (leaving.current || !checkNow.current()) return;
      event.preventDefault();
      // Engines that go by the return value rather than the cancelled event.
      event.returnValue = CLOSE_DURING_RUN_TITLE;
      // Asked once the unload is called off: a page that goes ahead never shows it.
      window.clearTimeout(later);
      later = window.setTimeout(() => {
        void ask().then((close) => {
          if (!close) return;
          leaving.current = true;
          runWindowOperation("close");
        });
      });
    };
    window.addEventListener("beforeunload", onBeforeUnload);
    return () => {
      window.removeEventListener("beforeunload", onBeforeUnload);
      window.clearTimeout(later);
      remove();
      answer.current?.(false);
      answer.current = null;
    };
  }, []);

  const settle = (close: boolean) => {
    setAsking(false);
    const resolve = answer.current;
    answer.current = null;
    resolve?.(close);
  };

  if (Dialog === null) return null;
  return (
    <ErrorBoundary
      fallback={null}
      onError={() => {
        // Kept open, the safe answer; the next close loads the dialog again.
        settle(false);
        setDialog(null);
      }}
    >
      <Suspense fallback={null}>
        <Dialog open={asking} onAnswer={settle} />
      </Suspense>
    </ErrorBoundary>
  );
}
