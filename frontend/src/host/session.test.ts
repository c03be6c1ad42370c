import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "./fakeShell.ts";
import { hasShellGlobal, shellInvoke, shellInvokeCommand } from "./invoke.ts";
import { getSession, NO_SHELL_MESSAGE, startRelay } from "./session.ts";

afterEach(() => {
  vi.unstubAllGlobals();
});

const SIGNED_OUT = { ok: true, value: null };

function rejectingShell(reason: unknown) {
  return installFakeShell({
    commands: {
      get_session: () => {
        throw reason;
      },
    },
  });
}

describe("session client", () => {
  it("answers network without a host, and signed out with the option and no call", async () => {
    expect(await getSession()).toEqual({
      ok: false,
      error: { code: "network", message: NO_SHELL_MESSAGE },
    });
    expect(await startRelay("/")).toMatchObject({ ok: false, error: { code: "network" } });
    expect(await getSession({ missingShellMeansSignedOut: true })).toEqual(SIGNED_OUT);
  });

  it("ignores the internal object: only the global's core invoke counts", async () => {
    const internals = vi.fn(async () => null);
    vi.stubGlobal("__SHELL_INTERNALS__", { invoke: internals });
    expect(await getSession({ missingShellMeansSignedOut: true })).toEqual(SIGNED_OUT);
    expect(await getSession()).toMatchObject({ ok: false, error: { code: "network" } });
    expect(internals).not.toHaveBeenCalled();
  });

  it.each([
    ["rate-limited: max 10 calls/sec for `get_session`", "rate_limited"],
    ["RATE LIMIT", "rate_limited"],
    ["ratelimit", "rate_limited"],
    ["rate\nlimit", "rate_limited"],
    ["rate of limit", "server"],
    ["rate  limit", "server"],
    ["Failed to open browser: no handler", "server"],
  ])("classifies the rejection %j as %s, keeping its text", async (text, code) => {
    rejectingShell(text);
    expect(await getSession()).toEqual({ ok: false, error: { code, message: text } });
  });

  it.each([
    [new Error("rate limit hit"), "rate_limited", "rate limit hit"],
    [429, "server", "429"],
    [{ reason: "x" }, "server", "[object Object]"],
  ])("takes the text of a non-string rejection %o", async (reason, code, message) => {
    rejectingShell(reason);
    expect(await getSession()).toEqual({ ok: false, error: { code, message } });
  });

  it("answers the session or null and sends redirectAfter", async () => {
    const session = {
      access_token: "t",
      expires_at: 1,
      user: { id: "u", email: "e", email_verified: true, created_at: "" },
    };
    const fake = installFakeShell({
      commands: { get_session: () => session, start_relay: () => null },
    });
    expect(await getSession()).toEqual({ ok: true, value: session });
    expect(fake.invoke).toHaveBeenLastCalledWith("get_session");
    expect(await startRelay()).toEqual({ ok: true, value: null });
    expect(fake.invoke).toHaveBeenLastCalledWith("start_relay", { redirectAfter: null });
    await startRelay("/");
    expect(fake.invoke).toHaveBeenLastCalledWith("start_relay", { redirectAfter: "/" });
  });
});

describe("invoke wrappers", () => {
  it("answer null and false without a host, and swallow rejections", async () => {
    expect(hasShellGlobal()).toBe(false);
    expect(await shellInvoke("get_bridge_connection")).toBeNull();
    expect(await shellInvokeCommand("retry_bridge")).toBe(false);

    installFakeShell({ commands: { retry_bridge: () => null } });
    expect(await shellInvokeCommand("retry_bridge")).toBe(true);
    expect(await shellInvoke("missing")).toBeNull();
    expect(await shellInvokeCommand("missing")).toBe(false);
  });

  it("use the internal object only when the global object is absent", async () => {
    const internals = vi.fn(async () => "from internals");
    vi.stubGlobal("__SHELL_INTERNALS__", { invoke: internals });
    expect(hasShellGlobal()).toBe(true);
    expect(await shellInvoke("x", { a: 1 })).toBe("from internals");
    expect(internals).toHaveBeenCalledWith("x", { a: 1 });

    vi.stubGlobal("__SHELL__", {});
    expect(await shellInvoke("x")).toBeNull();
    expect(internals).toHaveBeenCalledTimes(1);
  });
});
