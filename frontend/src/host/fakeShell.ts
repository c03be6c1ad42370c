// Test double of the host's two injected objects. Install it with `installFakeShell` and undo it
// with `vi.unstubAllGlobals()`.
import { vi } from "vitest";
import type { ShellArgs, ShellEventHandler, ShellGlobal } from "./shellGlobals.ts";

type CommandHandler = (args?: ShellArgs) => unknown;

export interface FakeShell {
  invoke: ReturnType<typeof vi.fn<(command: string, args?: ShellArgs) => Promise<unknown>>>;
  /** Delivers a host event to every current listener. */
  emit: (event: string, payload?: unknown) => void;
  /** Number of live listeners of an event. */
  listenerCount: (event: string) => number;
  shell: ShellGlobal;
}

export interface FakeShellOptions {
  /** Answers per command; a handler that throws makes the command reject with what it threw. */
  commands?: Record<string, CommandHandler>;
  /** Extra members of `window.__SHELL__`, over the fake `core` and `event`. */
  extra?: ShellGlobal;
  /** Define `window.__SHELL_INTERNALS__` too (default true). */
  internals?: boolean;
}

export function installFakeShell(options: FakeShellOptions = {}): FakeShell {
  const commands = options.commands ?? {};
  const listeners = new Map<string, Set<ShellEventHandler>>();
  let nextId = 1;

  const invoke = vi.fn(async (command: string, args?: ShellArgs) => {
    const handler = commands[command];
    if (handler === undefined) throw `unknown command ${command}`;
    return handler(args);
  });

  const shell: ShellGlobal = {
    core: { invoke },
    event: {
      listen: async <T>(event: string, handler: ShellEventHandler<T>) => {
        const set = listeners.get(event) ?? new Set();
        listeners.set(event, set);
        const entry = handler as ShellEventHandler;
        set.add(entry);
        return () => {
          set.delete(entry);
        };
      },
    },
    ...options.extra,
  };

  vi.stubGlobal("__SHELL__", shell);
  if (options.internals !== false) vi.stubGlobal("__SHELL_INTERNALS__", { invoke });

  return {
    invoke,
    emit: (event, payload = null) => {
      for (const handler of [...(listeners.get(event) ?? [])]) {
        handler({ event, id: nextId++, payload });
      }
    },
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    shell,
  };
}
