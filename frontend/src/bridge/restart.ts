import { shellInvokeCommand } from "../host/invoke.ts";

/** Restarts the Bridge through the host; false when it failed or there is no desktop shell. */
export function restartBridge(): Promise<boolean> {
  return shellInvokeCommand("retry_bridge");
}
