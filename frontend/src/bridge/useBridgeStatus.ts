import { useSyncExternalStore } from "react";
import { portOfBase } from "./base.ts";
import {
  bridgeStatusSnapshot,
  retryBridgeStatus,
  watchBridgeStatus,
  type BridgeStatusWord,
} from "./statusPoller.ts";

export type { BridgeStatusWord };

export interface BridgeStatus {
  bridgeStatus: BridgeStatusWord;
  /**
   * Probes again at once. When the Bridge is offline and the host started it as its own child,
   * the host restarts it first.
   */
  retry: () => void;
  /** The base URL being probed: the resolved one once known. */
  baseUrl: string;
  /** The port of `baseUrl`. */
  port: number;
}

/**
 * The Bridge's health as the window's one poller sees it (statusPoller.ts). Every user reads the
 * same status: the frame's and any page's together probe at one rate.
 */
export function useBridgeStatus(): BridgeStatus {
  const { bridgeStatus, baseUrl } = useSyncExternalStore(
    watchBridgeStatus,
    bridgeStatusSnapshot,
    bridgeStatusSnapshot,
  );
  return { bridgeStatus, retry: retryBridgeStatus, baseUrl, port: portOfBase(baseUrl) };
}
