import { shellInvokeCommand } from "../../host/invoke.ts";

/** Restarts the Bridge through the host; false when it failed or there is no desktop shell. */
export function retryBridge(): Promise<boolean> {
  return shellInvokeCommand("retry_bridge");
}

/** Loads the page again (its own function so tests can replace it). */
export function reloadPage(): void {
  window.location.reload();
}
