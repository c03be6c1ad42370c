import { useCallback, useRef } from "react";
import { Button, type ButtonVariant } from "../../kit/Button.tsx";
import { canTakeFocus, focusControl, showsFocusRing } from "../../kit/focusPlace.ts";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import { actOnBehalfOf } from "./focusReturn.ts";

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

/**
 * Asks before an action; both answers close it, and only confirming runs anything. The focus
 * goes back to the control that asked (once the confirmed action lets it be focused again).
 */
export function ConfirmationDialog({ question, onCancel, onConfirm }: ConfirmationDialogProps) {
  const opener = useRef<HTMLElement | null>(null);
  const ring = useRef(false);

  // Attached before the dialog takes the focus, while the control that asked still has it.
  const noteOpener = useCallback((dialog: HTMLDivElement | null) => {
    const active = document.activeElement;
    if (dialog === null || !(active instanceof HTMLElement) || active === document.body) return;
    opener.current = active;
    return actOnBehalfOf(dialog, active);
  }, []);
  const answer = (action: () => void) => {
    const active = document.activeElement;
    ring.current = active !== null && showsFocusRing(active);
    action();
  };
  const giveFocusBack = (event: Event) => {
    event.preventDefault();
    const control = opener.current;
    opener.current = null;
    if (control !== null && canTakeFocus(control)) focusControl(control, ring.current);
  };

  return (
    <Modal
      ref={noteOpener}
      open={question !== null}
      onOpenChange={(open) => open || answer(onCancel)}
      onCloseAutoFocus={giveFocusBack}
      title={question?.title}
      description={question?.description}
      size="sm"
    >
      <ModalFooter>
        <Button variant="secondary" onClick={() => answer(onCancel)}>
          Cancel
        </Button>
        <Button variant={question?.confirmVariant ?? "primary"} onClick={() => answer(onConfirm)}>
          {question?.confirmLabel}
        </Button>
      </ModalFooter>
    </Modal>
  );
}
