import { hasShellGlobal } from "../host/invoke.ts";
import { CHILD_BRIDGE_MODE, invalidateBridgeBase, resolveBridgeConnection } from "./base.ts";
import { fallbackBridgeBase, HEALTH_PATH, STATUS_POLL_MS } from "./constants.ts";
import { BRIDGE_LIMITS } from "./limits.ts";
import { bridgeClient } from "./pageClient.ts";
import { restartBridge } from "./restart.ts";

// The window's one poller of the Bridge's health. It runs while anything watches it: the frame,
// and any page that shows the status, all read the same probes.

export type BridgeStatusWord = "connecting" | "online" | "offline";

export interface BridgeStatusSnapshot {
  bridgeStatus: BridgeStatusWord;
  /** The base URL being probed: the resolved one once known. */
  baseUrl: string;
}

let snapshot: BridgeStatusSnapshot = { bridgeStatus: "connecting", baseUrl: fallbackBridgeBase() };
const watchers = new Set<() => void>();

// The running poller's state; null while nobody watches.
interface Poller {
  latest: number;
  running: AbortController | null;
  /** While the host restarts the Bridge, probes do not decide the status. */
  restarting: boolean;
  rhythm: ReturnType<typeof setInterval>;
  /** The first probe, answered or failed. */
  first: Promise<void>;
}
let poller: Poller | null = null;

function publish(next: Partial<BridgeStatusSnapshot>): void {
  const merged = { ...snapshot, ...next };
  if (merged.bridgeStatus === snapshot.bridgeStatus && merged.baseUrl === snapshot.baseUrl) return;
  snapshot = merged;
  for (const watcher of [...watchers]) watcher();
}

async function probe(current: Poller): Promise<void> {
  current.running?.abort();
  const controller = new AbortController();
  current.running = controller;
  const id = ++current.latest;
  const live = () => poller === current && id === current.latest;
  let online = false;
  try {
    const status = await bridgeClient.status({
      path: HEALTH_PATH,
      limitMs: BRIDGE_LIMITS.health,
      signal: controller.signal,
      onBase: (base) => {
        if (live()) publish({ baseUrl: base });
      },
    });
    online = status >= 200 && status <= 299;
  } catch {
    // Offline. A refused base was dropped by the client: the next probe asks the host again.
  }
  if (current.running === controller) current.running = null;
  if (live() && !current.restarting) publish({ bridgeStatus: online ? "online" : "offline" });
}

/** Whether the host runs the Bridge as its own child, which it can start again. */
async function hostOwnsBridge(): Promise<boolean> {
  if (!hasShellGlobal()) return false;
  return (await resolveBridgeConnection()).mode === CHILD_BRIDGE_MODE;
}

function start(): void {
  snapshot = { bridgeStatus: "connecting", baseUrl: snapshot.baseUrl };
  const current: Poller = {
    latest: 0,
    running: null,
    restarting: false,
    rhythm: setInterval(() => void probe(current), STATUS_POLL_MS),
    first: Promise.resolve(),
  };
  poller = current;
  current.first = probe(current);
}

function stop(): void {
  if (poller === null) return;
  clearInterval(poller.rhythm);
  poller.running?.abort();
  poller = null;
}

/** Watches the status; the first watcher starts the poller, the last one stops it. */
export function watchBridgeStatus(watcher: () => void): () => void {
  watchers.add(watcher);
  if (poller === null) start();
  return () => {
    watchers.delete(watcher);
    if (watchers.size === 0) stop();
  };
}

/**
 * Sends the first probe now, before anything watches: the page's first frame then finds its
 * answer on the way. Unless something watches by the time it answers, the poller stops again.
 */
export function probeBridgeEarly(): void {
  const early = () => {};
  const release = watchBridgeStatus(early);
  void poller?.first.then(release);
}

export function bridgeStatusSnapshot(): BridgeStatusSnapshot {
  return snapshot;
}

/**
 * Probes again at once. When the Bridge is offline and the host started it as its own child,
 * the host restarts it first.
 */
export function retryBridgeStatus(): void {
  const current = poller;
  if (current === null || current.restarting) return;
  const wasOffline = snapshot.bridgeStatus === "offline";
  publish({ bridgeStatus: "connecting" });
  if (!wasOffline) {
    void probe(current);
    return;
  }
  current.restarting = true;
  void (async () => {
    try {
      if (await hostOwnsBridge()) {
        await restartBridge();
        // The restarted Bridge may listen on another port.
        invalidateBridgeBase();
      }
    } finally {
      current.restarting = false;
    }
    if (poller === current) void probe(current);
  })();
}
