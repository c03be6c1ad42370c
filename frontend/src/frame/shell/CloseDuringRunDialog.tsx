import { useRef } from "react";
import { Button } from "../../kit/Button.tsx";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import { CLOSE_DURING_RUN_TEXT, CLOSE_DURING_RUN_TITLE } from "./CloseDuringRunGuard.tsx";

export interface CloseDuringRunDialogProps {
  open: boolean;
  /** The answer: true closes the window, false keeps it open. */
  onAnswer: (close: boolean) => void;
}

/** Asks whether to close the window although a background run would end with it. */
export function CloseDuringRunDialog({ open, onAnswer }: CloseDuringRunDialogProps) {
  const keep = useRef<HTMLButtonElement>(null);
  return (
    <Modal
      open={open}
      onOpenChange={(next) => {
        if (!next) onAnswer(false);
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
        <Button variant="secondary" size="sm" onClick={() => onAnswer(true)}>
          Close anyway
        </Button>
        <Button ref={keep} variant="primary" size="sm" onClick={() => onAnswer(false)}>
          Keep Corvane open
        </Button>
      </ModalFooter>
    </Modal>
  );
}
