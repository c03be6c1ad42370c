import { Button, type ButtonVariant } from "../../kit/Button.tsx";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";

export interface ConfirmationQuestion {
  title: string;
  description: string;
  confirmLabel: string;
  confirmVariant: ButtonVariant;
}

export interface ConfirmationDialogProps {
  /** The question asked, or null while none is. */
  question: ConfirmationQuestion | null;
  onCancel: () => void;
  onConfirm: () => void;
}

/** Asks before an action; both answers close it, and only confirming runs anything. */
export function ConfirmationDialog({ question, onCancel, onConfirm }: ConfirmationDialogProps) {
  return (
    <Modal
      open={question !== null}
      onOpenChange={(open) => open || onCancel()}
      title={question?.title}
      description={question?.description}
      size="sm"
    >
      <ModalFooter>
        <Button variant="secondary" onClick={onCancel}>
          Cancel
        </Button>
        <Button variant={question?.confirmVariant ?? "primary"} onClick={onConfirm}>
          {question?.confirmLabel}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
