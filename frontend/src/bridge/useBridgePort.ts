import { useSyncExternalStore } from "react";
import { knownBridgeBase, portOfBase, subscribeKnownBridgeBase } from "./base.ts";

/** The port of the Bridge base last resolved on this page (the fallback's before that). */
export function knownBridgePort(): number {
  return portOfBase(knownBridgeBase());
}

/** `knownBridgePort`, re-rendering when the resolved base changes. */
export function useBridgePort(): number {
  return useSyncExternalStore(subscribeKnownBridgeBase, knownBridgePort, knownBridgePort);
}
