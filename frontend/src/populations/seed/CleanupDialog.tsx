import { Button, Modal, ModalFooter } from "../../kit/index.ts";

const WARNING =
  "This will permanently remove all synthetic data that was seeded into the target database. " +
  "This action cannot be undone.";

export interface CleanupDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
}

/** Asks before the seeded rows are removed; both buttons close it. */
export function CleanupDialog({ open, onOpenChange, onConfirm }: CleanupDialogProps) {
  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      title="Remove Synthetic Data"
      description={WARNING}
    >
      <ModalFooter>
        <Button variant="secondary" onClick={() => onOpenChange(false)}>
          Cancel
        </Button>
        <Button
          variant="danger"
          onClick={() => {
            onOpenChange(false);
            onConfirm();
          }}
        >
          Confirm Cleanup
        </Button>
      </ModalFooter>
    </Modal>
  );
}
