import { useEffect, useState } from "react";
import { listenHostEvent } from "./hostEvents.ts";

/** The host's word, {"waiting": boolean}, on whether a keyring call waits for its unlock prompt. */
export const KEYRING_PROMPT_EVENT = "keyring-prompt";

function saysWaiting(payload: unknown): boolean {
  return (
    typeof payload === "object" &&
    payload !== null &&
    (payload as { waiting?: unknown }).waiting === true
  );
}

/** Whether the keyring waits for its unlock prompt, as the host said last; false until it says. */
export function useKeyringPrompt(): boolean {
  const [waiting, setWaiting] = useState(false);
  useEffect(
    () => listenHostEvent(KEYRING_PROMPT_EVENT, (event) => setWaiting(saysWaiting(event.payload))),
    [],
  );
  return waiting;
}
