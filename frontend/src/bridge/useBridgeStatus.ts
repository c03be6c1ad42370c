import { useCallback, useEffect, useRef, useState } from "react";
import { hasShellGlobal } from "../host/invoke.ts";
import {
  CHILD_BRIDGE_MODE,
  invalidateBridgeBase,
  portOfBase,
  resolveBridgeBase,
  resolveBridgeConnection,
} from "./base.ts";
import { fallbackBridgeBase, HEALTH_PATH, PROBE_TIMEOUT_MS, STATUS_POLL_MS } from "./constants.ts";
import { restartBridge } from "./restart.ts";

export type BridgeStatusWord = "connecting" | "online" | "offline";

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

class ProbeAborted extends Error {}

function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    if (signal.aborted) reject(new ProbeAborted());
    signal.addEventListener("abort", () => reject(new ProbeAborted()), { once: true });
    promise.then(resolve, reject);
  });
}

/** Whether the host runs the Bridge as its own child, which it can start again. */
async function hostOwnsBridge(): Promise<boolean> {
  if (!hasShellGlobal()) return false;
  return (await resolveBridgeConnection()).mode === CHILD_BRIDGE_MODE;
}

/** Polls the Bridge's health endpoint at the resolved base. */
export function useBridgeStatus(): BridgeStatus {
  const [bridgeStatus, setBridgeStatus] = useState<BridgeStatusWord>("connecting");
  const [baseUrl, setBaseUrl] = useState(fallbackBridgeBase);
  const statusRef = useRef(bridgeStatus);
  const retryRef = useRef<(() => void) | null>(null);

  useEffect(() => {
    let mounted = true;
    let latest = 0;
    let running: AbortController | null = null;
    // While the host restarts the Bridge, probes do not decide the status.
    let restarting = false;

    const show = (status: BridgeStatusWord) => {
      if (!mounted) return;
      statusRef.current = status;
      setBridgeStatus(status);
    };

    const probe = async () => {
      running?.abort();
      const controller = new AbortController();
      running = controller;
      const id = ++latest;
      const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
      let online = false;
      try {
        const base = await untilAborted(resolveBridgeBase(), controller.signal);
        if (mounted && id === latest) setBaseUrl(base);
        const response = await fetch(base + HEALTH_PATH, { signal: controller.signal });
        online = response.status >= 200 && response.status <= 299;
      } catch {
        // A refused or unreachable base may be stale: have the next resolve ask the host again.
        if (!controller.signal.aborted) invalidateBridgeBase();
      } finally {
        clearTimeout(timer);
      }
      if (running === controller) running = null;
      if (id === latest && !restarting) show(online ? "online" : "offline");
    };

    retryRef.current = () => {
      if (restarting) return;
      const wasOffline = statusRef.current === "offline";
      show("connecting");
      if (!wasOffline) {
        void probe();
        return;
      }
      restarting = true;
      void (async () => {
        try {
          if (await hostOwnsBridge()) {
            await restartBridge();
            // The restarted Bridge may listen on another port.
            invalidateBridgeBase();
          }
        } finally {
          restarting = false;
        }
        if (mounted) void probe();
      })();
    };
    void probe();
    const rhythm = setInterval(() => void probe(), STATUS_POLL_MS);
    return () => {
      mounted = false;
      retryRef.current = null;
      clearInterval(rhythm);
      running?.abort();
    };
  }, []);

  const retry = useCallback(() => retryRef.current?.(), []);

  return { bridgeStatus, retry, baseUrl, port: portOfBase(baseUrl) };
}
