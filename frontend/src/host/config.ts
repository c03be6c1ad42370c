// Settings of the front end.

/** Host of the account service that the browser sign-in opens. */
export const ACCOUNT_SERVICE_HOST = "account.aldremhq.com";

/** Key-value store file of the shell's store plugin. */
export const LAYOUT_STORE_FILE = "aldrem-layout.json";

/** Command that starts the stand-in Bridge on the default port for a browser session. */
export const DEV_START_COMMAND = "ALDREM_BRIDGE_PORT=5102 build/resources/bridge/Aldrem.Bridge";

interface ProcessLike {
  env?: Record<string, string | undefined>;
}

/**
 * A value of the page environment: the environment object of a global `process` when the page
 * defines one (the packaged program does not).
 */
export function readPageEnv(name: string): string | undefined {
  const process = (globalThis as { process?: ProcessLike }).process;
  const value = process?.env?.[name];
  return typeof value === "string" ? value : undefined;
}
