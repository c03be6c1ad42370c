import { useCallback, useEffect, useRef, useState } from "react";
import { invalidateBridgeBase, resolveBridgeBase } from "./base.ts";
import {
  BRIDGE_REPORTED_PORT,
  fallbackBridgeBase,
  HEALTH_PATH,
  PROBE_TIMEOUT_MS,
  STATUS_POLL_MS,
} from "./constants.ts";

export type BridgeStatusWord = "connecting" | "online" | "offline";

export interface BridgeStatus {
  bridgeStatus: BridgeStatusWord;
  retry: () => void;
  /** The base URL being probed: the resolved one once known. */
  baseUrl: string;
  /** The port of `baseUrl`. */
  port: number;
}

/** The port of a base URL, its scheme's default when it names none. */
export function portOfBase(base: string): number {
  try {
    const url = new URL(base);
    if (url.port !== "") return Number(url.port);
    return url.protocol === "https:" ? 443 : 80;
  } catch {
    return BRIDGE_REPORTED_PORT;
  }
}

class ProbeAborted extends Error {}

function untilAborted<T>(promise: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    if (signal.aborted) reject(new ProbeAborted());
    signal.addEventListener("abort", () => reject(new ProbeAborted()), { once: true });
    promise.then(resolve, reject);
  });
}

/** Polls the Bridge's health endpoint at the resolved base. */
export function useBridgeStatus(): BridgeStatus {
  const [bridgeStatus, setBridgeStatus] = useState<BridgeStatusWord>("connecting");
  const [baseUrl, setBaseUrl] = useState(fallbackBridgeBase);
  const probeRef = useRef<(() => void) | null>(null);

  useEffect(() => {
    let mounted = true;
    let latest = 0;
    let running: AbortController | null = null;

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
      if (mounted && id === latest) setBridgeStatus(online ? "online" : "offline");
    };

    probeRef.current = () => void probe();
    void probe();
    const rhythm = setInterval(() => void probe(), STATUS_POLL_MS);
    return () => {
      mounted = false;
      probeRef.current = null;
      clearInterval(rhythm);
      running?.abort();
    };
  }, []);

  const retry = useCallback(() => {
    setBridgeStatus("connecting");
    probeRef.current?.();
  }, []);

  return { bridgeStatus, retry, baseUrl, port: portOfBase(baseUrl) };
}
