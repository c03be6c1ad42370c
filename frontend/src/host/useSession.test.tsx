import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "./fakeShell.ts";
import type { SessionSnapshot } from "./session.ts";
import { AUTH_CHANGED_EVENT, useSession } from "./useSession.ts";

afterEach(() => {
  vi.unstubAllGlobals();
});

const session: SessionSnapshot = {
  access_token: "token",
  expires_at: 1_900_000_000,
  user: { id: "u1", email: "a@b.c", email_verified: true, created_at: "" },
};

describe("useSession", () => {
  it("without a host is an error, or signed out with the option", async () => {
    const plain = renderHook(() => useSession());
    expect(plain.result.current).toEqual({ status: "loading" });
    await waitFor(() => expect(plain.result.current.status).toBe("error"));

    const option = renderHook(() => useSession({ missingShellMeansSignedOut: true }));
    await waitFor(() => expect(option.result.current).toEqual({ status: "signed-out" }));
  });

  it("reads the session again on each cloud-auth-changed, staying out of loading", async () => {
    let answer: SessionSnapshot | null = null;
    const fake = installFakeShell({ commands: { get_session: () => answer } });
    const { result } = renderHook(() => useSession());
    await waitFor(() => expect(result.current).toEqual({ status: "signed-out" }));
    await waitFor(() => expect(fake.listenerCount(AUTH_CHANGED_EVENT)).toBe(1));

    answer = session;
    act(() => fake.emit(AUTH_CHANGED_EVENT, { type: "Connected" }));
    expect(result.current.status).toBe("signed-out");
    await waitFor(() => expect(result.current).toEqual({ status: "signed-in", session }));
    expect(fake.invoke).toHaveBeenCalledTimes(2);
  });

  it("follows whichever of two overlapping answers arrives last", async () => {
    const pending: Array<(value: SessionSnapshot | null) => void> = [];
    const fake = installFakeShell({
      commands: { get_session: () => new Promise((resolve) => pending.push(resolve)) },
    });
    const { result } = renderHook(() => useSession());
    await waitFor(() => expect(fake.listenerCount(AUTH_CHANGED_EVENT)).toBe(1));
    act(() => {
      fake.emit(AUTH_CHANGED_EVENT);
      fake.emit(AUTH_CHANGED_EVENT);
    });
    expect(pending).toHaveLength(3);
    await act(async () => pending[2](session));
    await act(async () => pending[1](null));
    expect(result.current).toEqual({ status: "signed-out" });
  });

  it("drops a subscription completed after the unmount and ignores late answers", async () => {
    let finishListen: (stop: () => void) => void = () => undefined;
    let finishRead: (value: SessionSnapshot | null) => void = () => undefined;
    const unlisten = vi.fn();
    installFakeShell({
      commands: { get_session: () => new Promise((resolve) => (finishRead = resolve)) },
      extra: { event: { listen: () => new Promise((resolve) => (finishListen = resolve)) } },
    });
    const { result, unmount } = renderHook(() => useSession());
    unmount();
    await act(async () => {
      finishListen(unlisten);
      finishRead(session);
    });
    expect(unlisten).toHaveBeenCalledTimes(1);
    expect(result.current).toEqual({ status: "loading" });
  });

  it("drops the subscription on unmount and ignores a failed subscription", async () => {
    const fake = installFakeShell({ commands: { get_session: () => null } });
    const { unmount } = renderHook(() => useSession());
    await waitFor(() => expect(fake.listenerCount(AUTH_CHANGED_EVENT)).toBe(1));
    unmount();
    expect(fake.listenerCount(AUTH_CHANGED_EVENT)).toBe(0);

    installFakeShell({
      commands: { get_session: () => session },
      extra: { event: { listen: () => Promise.reject(new Error("denied")) } },
    });
    const failed = renderHook(() => useSession());
    await waitFor(() => expect(failed.result.current).toEqual({ status: "signed-in", session }));
  });
});
