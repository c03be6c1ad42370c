import { Button } from "../../kit/Button.tsx";
import { Modal, ModalFooter } from "../../kit/Modal.tsx";
import { BridgeOffline } from "../BridgeOffline.tsx";

export interface BridgeStepProps {
  open: boolean;
  appName: string;
  port?: number;
  onRetry?: () => void;
  onOpenSettings?: () => void;
  /** "Continue without the Bridge", or the dialog closed. */
  onContinue: () => void;
}

/** The first run's Bridge check: the Bridge-unreachable view, without a start action. */
export function BridgeStep({
  open,
  appName,
  port,
  onRetry,
  onOpenSettings,
  onContinue,
}: BridgeStepProps) {
  return (
    <Modal
      open={open}
      onOpenChange={(next) => {
        if (!next) onContinue();
      }}
      srTitle={`Connect ${appName} to the Bridge`}
      size="lg"
    >
      <BridgeOffline
        appName={appName}
        port={port}
        onRetry={onRetry}
        onOpenSettings={onOpenSettings}
      />
      <ModalFooter>
        <Button variant="secondary" onClick={onContinue}>
          Continue without the Bridge
        </Button>
      </ModalFooter>
    </Modal>
  );
}
