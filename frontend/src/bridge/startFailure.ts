import { useSyncExternalStore } from "react";
import { listenHostEvent } from "../host/hostEvents.ts";
import { shellInvoke } from "../host/invoke.ts";
import { isJsonObject } from "./shape.ts";

// Why the host's last start of the Bridge failed: the message of its Failed status, kept until a
// start succeeds. A start that ended before any child ran (no executable, say) is told only
// this way: no health probe can tell it.

let failure: string | null = null;
// Counts the events, so that a status asked for before one does not overwrite what it said.
let eventsSeen = 0;
let stopFollowing: (() => void) | null = null;
const watchers = new Set<() => void>();

function publish(next: string | null): void {
  if (next === failure) return;
  failure = next;
  for (const watcher of [...watchers]) watcher();
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

/** The message of a `get_bridge_status` answer of type Failed, else null. */
function failedMessage(status: unknown): string | null {
  if (!isJsonObject(status)) return null;
  return status.type === "Failed" ? nonEmptyText(status.message) : null;
}

function follow(): () => void {
  const stops = [
    listenHostEvent("bridge-error", ({ payload }) => {
      eventsSeen += 1;
      publish(nonEmptyText(payload));
    }),
    listenHostEvent("bridge-ready", () => {
      eventsSeen += 1;
      publish(null);
    }),
  ];
  const asked = eventsSeen;
  void shellInvoke("get_bridge_status").then((status) => {
    if (eventsSeen === asked) publish(failedMessage(status));
  });
  return () => {
    for (const stop of stops) stop();
  };
}

/** Watches the start failure; the first watcher asks the host, the last one stops listening. */
export function watchBridgeStartFailure(watcher: () => void): () => void {
  watchers.add(watcher);
  stopFollowing ??= follow();
  return () => {
    watchers.delete(watcher);
    if (watchers.size > 0 || stopFollowing === null) return;
    stopFollowing();
    stopFollowing = null;
  };
}

/** The host's message for its last failed Bridge start, or null. */
export function bridgeStartFailure(): string | null {
  return failure;
}

/** `bridgeStartFailure`, re-rendering when it changes. */
export function useBridgeStartFailure(): string | null {
  return useSyncExternalStore(watchBridgeStartFailure, bridgeStartFailure, bridgeStartFailure);
}

/** The sentence the views show for a start failure. */
export function startFailureText(message: string): string {
  return `The Bridge could not start: ${message}`;
}
