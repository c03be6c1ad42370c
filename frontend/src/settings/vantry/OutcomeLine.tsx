import { cn } from "../../kit/cn.ts";
import type { SettingsOutcome } from "../../shared/ai/effectiveSettings.ts";

/** The section's last outcome, announced as a status; empty while nothing is to be shown. */
export function OutcomeLine({ outcome }: { outcome: SettingsOutcome | null }) {
  return (
    <p
      role="status"
      className={cn(
        "min-h-5 break-words text-desktop-sm",
        outcome?.success ? "text-status-success" : "text-status-error",
      )}
    >
      {outcome?.message}
    </p>
  );
}
