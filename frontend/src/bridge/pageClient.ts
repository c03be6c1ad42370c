import { invalidateBridgeBase, resolveBridgeBase } from "./base.ts";
import { createBridgeClient } from "./client.ts";

/** The page's Bridge client: the cached base of `resolveBridgeBase`, dropped on a refusal. */
export const bridgeClient = createBridgeClient({
  resolveBase: resolveBridgeBase,
  onRefused: invalidateBridgeBase,
});
