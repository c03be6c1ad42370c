import { Button } from "../../kit/Button.tsx";

export interface ExportViewProps {
  onBack: () => void;
}

// Slot: the export view is built later; until then it only leads back.
export function ExportView({ onBack }: ExportViewProps) {
  return (
    <div className="flex flex-col items-start gap-desktop-sm p-8">
      <p className="text-desktop-sm text-text-secondary">Export is not available yet.</p>
      <Button variant="secondary" onClick={onBack}>
        ← Back
      </Button>
    </div>
  );
}
