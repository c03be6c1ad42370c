import {
  getShellGlobal,
  getShellInternals,
  type ShellArgs,
  type ShellInvokeFn,
} from "./shellGlobals.ts";

// With the global object present only its `core.invoke` counts; the internal object is the
// fallback for a page that has no global object at all.
function findInvoke(): ShellInvokeFn | undefined {
  const shell = getShellGlobal();
  if (shell !== undefined) return findCoreInvoke();
  const internals = getShellInternals();
  const invoke = internals?.invoke;
  return typeof invoke === "function" ? invoke.bind(internals) : undefined;
}

/** The global object's own invoke function, ignoring the internal object. */
export function findCoreInvoke(): ShellInvokeFn | undefined {
  const core = getShellGlobal()?.core;
  const invoke = core?.invoke;
  return typeof invoke === "function" ? invoke.bind(core) : undefined;
}

/** Calls `invoke` with the arguments object only when one is given. */
export function callInvoke(invoke: ShellInvokeFn, command: string, args?: ShellArgs) {
  return args === undefined ? invoke(command) : invoke(command, args);
}

export function hasShellGlobal(): boolean {
  return getShellGlobal() !== undefined || typeof getShellInternals()?.invoke === "function";
}

/** Runs a host command; null when there is no host or the command fails. */
export async function shellInvoke<T = unknown>(
  command: string,
  args?: ShellArgs,
): Promise<T | null> {
  const invoke = findInvoke();
  if (invoke === undefined) return null;
  try {
    return ((await callInvoke(invoke, command, args)) ?? null) as T | null;
  } catch {
    return null;
  }
}

/** Runs a host command; true when it resolved, whatever it answered. */
export async function shellInvokeCommand(command: string, args?: ShellArgs): Promise<boolean> {
  const invoke = findInvoke();
  if (invoke === undefined) return false;
  try {
    await callInvoke(invoke, command, args);
    return true;
  } catch {
    return false;
  }
}
