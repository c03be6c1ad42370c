import type { RefObject } from "react";
import { Button } from "../../kit/Button.tsx";

export interface GenerateStepProps {
  onContinue: () => void;
  onBack: () => void;
  tourAnchor?: RefObject<HTMLButtonElement | null>;
}

// Slot: the generation step is built later; until then it only leads back.
export function GenerateStep({ onBack, tourAnchor }: GenerateStepProps) {
  return (
    <div className="flex flex-col items-start gap-desktop-sm p-8">
      <p className="text-desktop-sm text-text-secondary">Generation is not available yet.</p>
      <div className="flex gap-2">
        <Button variant="secondary" onClick={onBack}>
          ← Back
        </Button>
        <Button ref={tourAnchor} disabled>
          Generate
        </Button>
      </div>
    </div>
  );
}
