import { useEffect, useRef, useState } from "react";
import { Button } from "../../kit/Button.tsx";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import { setWindowCloseGuard } from "../titlebar/closeGuard.ts";

export const CLOSE_DURING_RUN_TITLE = "A background run is still going";
export const CLOSE_DURING_RUN_TEXT =
  "It runs on the Bridge that Corvane started, which stops when this window closes. Closing now ends the run and its result is lost.";

export interface CloseDuringRunGuardProps {
  /** Whether closing now would end a background run. */
  endsRun: () => Promise<boolean>;
}

/** Before the page closes the window during such a run, asks whether to keep it open. */
export function CloseDuringRunGuard({ endsRun }: CloseDuringRunGuardProps) {
  const [asking, setAsking] = useState(false);
  const check = useRef(endsRun);
  const answer = useRef<((close: boolean) => void) | null>(null);
  const keep = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    check.current = endsRun;
  });

  useEffect(() => {
    const remove = setWindowCloseGuard(async () => {
      if (!(await check.current())) return true;
      answer.current?.(false);
      return new Promise<boolean>((resolve) => {
        answer.current = resolve;
        setAsking(true);
      });
    });
    return () => {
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
