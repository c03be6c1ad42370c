import { useEffect, useRef, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import { setWindowCloseGuard } from "../titlebar/closeGuard.ts";
import { runWindowOperation } from "../titlebar/currentWindow.ts";

export const CLOSE_DURING_RUN_TITLE = "A background run is still going";
export const CLOSE_DURING_RUN_TEXT =
  "It runs on the Bridge that Corvane started, which stops when this window closes. Closing now ends the run and its result is lost.";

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
  const check = useRef(endsRun);
  const checkNow = useRef(endsRunNow);
  const answer = useRef<((close: boolean) => void) | null>(null);
  // Set once the close is decided: the unload that follows is not held again.
  const leaving = useRef(false);
  const keep = useRef<HTMLButtonElement>(null);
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

  return (
    <Modal
      open={asking}
      onOpenChange={(open) => {
        if (!open) settle(false);
      }}
      title={CLOSE_DURING_RUN_TITLE}
      description={CLOSE_DURING_RUN_TEXT}
      size="sm"
      onOpenAutoFocus={(event) => {
        // Keeping the window open is the safe answer to a stray Enter.
        event.preventDefault();
        keep.current?.focus();
      }}
    >
      <ModalFooter>
        <Button variant="secondary" size="sm" onClick={() => settle(true)}>
          Close anyway
        </Button>
        <Button ref={keep} variant="primary" size="sm" onClick={() => settle(false)}>
          Keep Corvane open
        </Button>
      </ModalFooter>
    </Modal>
  );
}
