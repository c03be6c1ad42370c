import { countOf } from "../../kit/numbers.ts";
import type { DisclosureState } from "./useSeedDisclosure.ts";

export interface RunBlockInput {
  streaming: boolean;
  externalWrite: boolean;
  connectionString: string;
  disclosure: DisclosureState | null;
}

/** Why "Run playbook" cannot be pressed now, or null when it can. */
export function runBlockReason({
  streaming,
  externalWrite,
  connectionString,
  disclosure,
}: RunBlockInput): string | null {
  if (streaming) return "A run is already in progress.";
  if (!externalWrite) return null;
  if (connectionString.trim() === "") {
    return "Connect a target database before this plan can be approved.";
  }
  if (disclosure?.status === "mismatch") return disclosure.reason;
  if (disclosure?.status === "unavailable") {
    return "The zero-write dry-run could not disclose the seed target, so this plan cannot be approved.";
  }
  if (disclosure?.status !== "ready") {
    return "Building the seed disclosure from a zero-write dry-run…";
  }
  return null;
}

export function approvedStepsText(count: number): string {
  return countOf(count, "approved step");
}
