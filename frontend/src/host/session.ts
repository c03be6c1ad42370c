import { callInvoke, findCoreInvoke } from "./invoke.ts";

/** The signed-in user's session as `get_session` answers it. */
export interface SessionUser {
  id: string;
  email: string;
  email_verified: boolean;
  created_at: string;
}

export interface SessionSnapshot {
  access_token: string;
  expires_at: number;
  user: SessionUser;
}

export type SessionErrorCode = "network" | "rate_limited" | "server";

export interface SessionError {
  code: SessionErrorCode;
  message: string;
}

export type SessionResult<T> = { ok: true; value: T } | { ok: false; error: SessionError };

export interface GetSessionOptions {
  missingShellMeansSignedOut?: boolean;
}

export const NO_SHELL_MESSAGE = "The shell's command bridge is unavailable in this runtime.";

// "rate", at most one character of any kind, "limit".
const RATE_LIMIT_PATTERN = /rate[\s\S]?limit/i;

/** The text of a rejection: a string as is, an error's message, anything else as text. */
export function rejectionText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

async function runSessionCommand<T>(
  command: string,
  args?: Record<string, unknown>,
): Promise<SessionResult<T>> {
  const invoke = findCoreInvoke();
  if (invoke === undefined) {
    return { ok: false, error: { code: "network", message: NO_SHELL_MESSAGE } };
  }
  try {
    return { ok: true, value: (await callInvoke(invoke, command, args)) as T };
  } catch (reason) {
    const message = rejectionText(reason);
    const code = RATE_LIMIT_PATTERN.test(message) ? "rate_limited" : "server";
    return { ok: false, error: { code, message } };
  }
}

export async function getSession(
  options: GetSessionOptions = {},
): Promise<SessionResult<SessionSnapshot | null>> {
  if (options.missingShellMeansSignedOut === true && findCoreInvoke() === undefined) {
    return { ok: true, value: null };
  }
  const result = await runSessionCommand<SessionSnapshot | null>("get_session");
  return result.ok ? { ok: true, value: result.value ?? null } : result;
}

/** Asks the host to open the browser sign-in; says nothing about the sign-in itself. */
export async function startRelay(redirectAfter?: string): Promise<SessionResult<null>> {
  const result = await runSessionCommand<unknown>("start_relay", {
    redirectAfter: redirectAfter ?? null,
  });
  return result.ok ? { ok: true, value: null } : result;
}
