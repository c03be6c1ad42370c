import {
  getShellGlobal,
  type ShellWindowApi,
  type ShellWindowHandle,
} from "../../host/shellGlobals";

/** The webview-window group may name its accessor after itself. */
type WebviewWindowApi = ShellWindowApi & { getCurrentWebviewWindow?: () => ShellWindowHandle };

export type WindowOperation = "minimize" | "toggleMaximize" | "close";

function offersWindowOps(handle: unknown): handle is ShellWindowHandle {
  if (handle === null || typeof handle !== "object") return false;
  const { minimize, close } = handle as ShellWindowHandle;
  return typeof minimize === "function" || typeof close === "function";
}

function ask(accessor: (() => ShellWindowHandle) | undefined): ShellWindowHandle | undefined {
  if (typeof accessor !== "function") return undefined;
  try {
    const handle: unknown = accessor();
    return offersWindowOps(handle) ? handle : undefined;
  } catch {
    return undefined;
  }
}

/**
 * The current window from the shell's global object: its window group, then its webview-window
 * group. This shell has no window module to load on demand, so there is no further fallback.
 */
export function findCurrentWindow(): ShellWindowHandle | undefined {
  const shell = getShellGlobal();
  const windows = shell?.window;
  const webviews = shell?.webviewWindow as WebviewWindowApi | undefined;
  return (
    ask(windows?.getCurrentWindow?.bind(windows)) ??
    ask(webviews?.getCurrentWebviewWindow?.bind(webviews)) ??
    ask(webviews?.getCurrentWindow?.bind(webviews))
  );
}

/** Runs an operation on the current window; no window, no such operation or a failure: nothing. */
export function runWindowOperation(operation: WindowOperation): void {
  const handle = findCurrentWindow();
  const run = handle?.[operation];
  if (typeof run !== "function") return;
  try {
    void Promise.resolve(run.call(handle)).catch(() => undefined);
  } catch {
    // The shell refused at once; nothing to do.
  }
}
