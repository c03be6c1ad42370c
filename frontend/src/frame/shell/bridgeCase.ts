import type { BridgeStatusWord } from "../types.ts";

/** The four ways the frame shows the Bridge; any word it does not know is offline. */
export type BridgeCase = "online" | "degraded" | "connecting" | "offline";

const KNOWN: readonly BridgeCase[] = ["online", "degraded", "connecting"];

export function bridgeCase(status: BridgeStatusWord): BridgeCase {
  return KNOWN.find((known) => known === status) ?? "offline";
}
