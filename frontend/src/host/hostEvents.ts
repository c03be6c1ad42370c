import { getShellGlobal, type ShellEventHandler, type ShellUnlisten } from "./shellGlobals.ts";

/**
 * Subscribes to a host event; answers the function that drops the subscription, also one that
 * completes only after the drop. Without the shell's event member, or when the subscription
 * fails, nothing is subscribed.
 */
export function listenHostEvent<T = unknown>(
  event: string,
  handler: ShellEventHandler<T>,
): ShellUnlisten {
  let active = true;
  let unlisten: ShellUnlisten | undefined;
  const events = getShellGlobal()?.event;
  if (typeof events?.listen === "function") {
    try {
      events
        .listen<T>(event, (delivered) => {
          if (active) handler(delivered);
        })
        .then(
          (stop) => {
            if (typeof stop !== "function") return;
            if (active) unlisten = stop;
            else stop();
          },
          () => undefined,
        );
    } catch {
      // No subscription.
    }
  }
  return () => {
    active = false;
    unlisten?.();
  };
}
