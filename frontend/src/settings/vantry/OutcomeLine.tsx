import { cn } from "../../kit/cn.ts";
import type { ShownOutcome } from "./useSectionAction.ts";

/** The section's last outcome, announced as a status; empty while nothing is to be shown. */
export function OutcomeLine({ outcome }: { outcome: ShownOutcome | null }) {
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
