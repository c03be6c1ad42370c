// What the panel says of a finished background run, and how it names a run's status.

export function backgroundNoticeText(status: string): string {
  switch (status) {
    case "Success":
      return "Background run finished — the result is in this thread.";
    case "MaxIterations":
      return "Background run paused at its step limit — review it in this thread.";
    case "VerificationFailed":
      return "Background run needs review — a seed could not be reconciled.";
    default:
      return "Background run needs review — details are in this thread.";
  }
}

export type RunStatusView = "completed" | "max-steps" | "failed";

export function runStatusView(status: string): RunStatusView {
  if (status === "Success") return "completed";
  if (status === "MaxIterations") return "max-steps";
  return "failed";
}
