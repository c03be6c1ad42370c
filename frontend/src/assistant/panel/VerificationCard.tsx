import { cn } from "../../kit/cn.ts";
import type { TranscriptVerification } from "../transcript/projectAgentTranscript.ts";
import { counted } from "./format.ts";

const STATUS_TEXT: Record<string, string> = {
  passed: "Verified",
  failed: "Verification failed",
  missing: "Verification missing",
  pending: "Verification pending",
};

/** The verification of a run or a single step in one line. */
export function VerificationCard({ verification }: { verification: TranscriptVerification }) {
  const { status, summary, evidenceCount } = verification;
  const warning = status === "failed" || status === "missing";
  let text = STATUS_TEXT[status] ?? "Verification not required";
  if (summary) text += ` · ${summary}`;
  if (evidenceCount !== undefined) text += ` · ${counted(evidenceCount, "evidence reference")}`;
  return (
    <p
      data-warning={warning || undefined}
      className={cn(
        "rounded-md border px-2 py-1 text-desktop-xs",
        warning
          ? "border-status-warning/40 bg-status-warning/10 text-status-warning"
          : "border-border-default bg-surface-overlay/60 text-text-secondary",
      )}
    >
      {text}
    </p>
  );
}
