import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../host/fakeShell.ts";
import { invalidateBridgeBase } from "./base.ts";
import { probeBridgeEarly } from "./statusPoller.ts";
import { useBridgeStatus } from "./useBridgeStatus.ts";

const SIDECAR = "http://127.0.0.1:49152";

type FetchAnswer = Response | "hang" | "refuse";

// A fetch whose answers are given per call; a hanging one ends only when aborted.
function installFetch(answers: FetchAnswer[]) {
  const signals: AbortSignal[] = [];
  const fetch = vi.fn((_url: string, init?: RequestInit) => {
    const signal = init?.signal as AbortSignal;
    signals.push(signal);
    const answer = answers.shift() ?? "hang";
    if (answer === "refuse") return Promise.reject(new TypeError("Failed to fetch"));
    if (answer !== "hang") return Promise.resolve(answer);
    return new Promise<Response>((_resolve, reject) =>
      signal.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))),
    );
  });
  vi.stubGlobal("fetch", fetch);
  return { fetch, signals };
}

const ok = () => new Response(null, { status: 204 });

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  invalidateBridgeBase();
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("useBridgeStatus", () => {
  it("probes the health endpoint at the base the host reports", async () => {
    const connection = { mode: "sidecar", apiBase: SIDECAR };
    installFakeShell({ commands: { get_bridge_connection: () => connection } });
    const { fetch } = installFetch([ok()]);
    const { result } = renderHook(() => useBridgeStatus());
    expect(result.current.bridgeStatus).toBe("connecting");
    await advance(0);
    expect(fetch).toHaveBeenCalledWith(`${SIDECAR}/api/health`, expect.anything());
    expect(result.current).toMatchObject({ bridgeStatus: "online", baseUrl: SIDECAR, port: 49152 });
  });

  it("aborts a probe at 3 s as offline and starts the next 2 s later", async () => {
    const { fetch, signals } = installFetch(["hang", ok()]);
    const { result } = renderHook(() => useBridgeStatus());
    await advance(2999);
    expect(result.current.bridgeStatus).toBe("connecting");
    await advance(1);
    expect(signals[0].aborted).toBe(true);
    expect(result.current.bridgeStatus).toBe("offline");
    await advance(1999);
    expect(fetch).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(fetch).toHaveBeenLastCalledWith("http://localhost:5102/api/health", expect.anything());
    expect(result.current.bridgeStatus).toBe("online");
  });

  it("shows offline for a non-2xx answer; retry probes at once through connecting", async () => {
    const { fetch, signals } = installFetch([new Response(null, { status: 503 }), "hang", ok()]);
    const { result } = renderHook(() => useBridgeStatus());
    await advance(0);
    expect(result.current.bridgeStatus).toBe("offline");

    act(() => result.current.retry());
    expect(result.current.bridgeStatus).toBe("connecting");
    await advance(0);
    act(() => result.current.retry());
    await advance(0);
    expect(signals[1].aborted).toBe(true);
    expect(fetch).toHaveBeenCalledTimes(3);
    expect(result.current.bridgeStatus).toBe("online");
  });

  it("asks the host again after a refused probe", async () => {
    let connection: unknown = null;
    const fake = installFakeShell({ commands: { get_bridge_connection: () => connection } });
    const { fetch } = installFetch(["refuse", ok()]);
    const { result } = renderHook(() => useBridgeStatus());
    await advance(0);
    expect(result.current.bridgeStatus).toBe("offline");

    connection = { mode: "sidecar", apiBase: SIDECAR };
    await advance(5000);
    expect(fake.invoke).toHaveBeenCalledTimes(2);
    expect(fetch).toHaveBeenLastCalledWith(`${SIDECAR}/api/health`, expect.anything());
    expect(result.current).toMatchObject({ bridgeStatus: "online", port: 49152 });
  });

  it("restarts an offline Bridge the host started, then probes where it now listens", async () => {
    let connection = { mode: "sidecar", apiBase: SIDECAR };
    let finishRestart: () => void = () => undefined;
    const fake = installFakeShell({
      commands: {
        get_bridge_connection: () => connection,
        retry_bridge: () =>
          new Promise<null>((resolve) => {
            finishRestart = () => {
              connection = { mode: "sidecar", apiBase: "http://127.0.0.1:49153" };
              resolve(null);
            };
          }),
      },
    });
    const { fetch } = installFetch(["refuse", "refuse", ok()]);
    const { result } = renderHook(() => useBridgeStatus());
    await advance(0);
    expect(result.current.bridgeStatus).toBe("offline");

    act(() => result.current.retry());
    await advance(0);
    expect(fake.invoke).toHaveBeenCalledWith("retry_bridge");
    // A probe of the rhythm that fails meanwhile does not end the restart's "connecting".
    await advance(5000);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(result.current.bridgeStatus).toBe("connecting");
    act(() => result.current.retry());
    expect(fake.invoke.mock.calls.filter(([name]) => name === "retry_bridge")).toHaveLength(1);

    await act(async () => finishRestart());
    await advance(0);
    expect(fetch).toHaveBeenLastCalledWith("http://127.0.0.1:49153/api/health", expect.anything());
    expect(result.current).toMatchObject({ bridgeStatus: "online", port: 49153 });
  });

  it.each([
    ["a service Bridge that is offline", "service", "refuse"],
    ["a Bridge of the host that answers", "sidecar", ok],
  ] as const)("only probes again for %s", async (_name, mode, first) => {
    const connection = { mode, apiBase: SIDECAR };
    const fake = installFakeShell({
      commands: { get_bridge_connection: () => connection, retry_bridge: () => null },
    });
    const { fetch } = installFetch([first === "refuse" ? first : first(), ok()]);
    const { result } = renderHook(() => useBridgeStatus());
    await advance(0);

    act(() => result.current.retry());
    expect(result.current.bridgeStatus).toBe("connecting");
    await advance(0);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(result.current.bridgeStatus).toBe("online");
    expect(fake.invoke).not.toHaveBeenCalledWith("retry_bridge");
  });

  it("stops probing and aborts the running probe on unmount", async () => {
    const { fetch, signals } = installFetch(["hang"]);
    const { unmount } = renderHook(() => useBridgeStatus());
    await advance(0);
    unmount();
    expect(signals[0].aborted).toBe(true);
    await advance(20_000);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("probes early before anything watches, and stops after that probe when nothing does", async () => {
    const { fetch } = installFetch([ok(), ok()]);
    probeBridgeEarly();
    await advance(0);
    expect(fetch).toHaveBeenCalledTimes(1);
    await advance(20_000);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it("hands the early probe's answer to the first user, who keeps the poller", async () => {
    const { fetch } = installFetch(["hang", ok(), ok()]);
    probeBridgeEarly();
    const { result, unmount } = renderHook(() => useBridgeStatus());
    // The user's start sent no probe of its own.
    await advance(0);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(result.current.bridgeStatus).toBe("connecting");
    await advance(3000);
    expect(result.current.bridgeStatus).toBe("offline");
    await advance(2000);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(result.current.bridgeStatus).toBe("online");
    unmount();
  });

  it("runs one poller for all its users, until the last one leaves", async () => {
    const { fetch } = installFetch([ok(), new Response(null, { status: 503 }), ok(), ok()]);
    const frame = renderHook(() => useBridgeStatus());
    await advance(0);
    const page = renderHook(() => useBridgeStatus());
    // A user that joins shows the status already known, without a probe of its own.
    expect(page.result.current.bridgeStatus).toBe("online");
    await advance(5000);
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(frame.result.current.bridgeStatus).toBe("offline");
    expect(page.result.current.bridgeStatus).toBe("offline");

    act(() => page.result.current.retry());
    expect(frame.result.current.bridgeStatus).toBe("connecting");
    await advance(0);
    expect(frame.result.current.bridgeStatus).toBe("online");
    page.unmount();
    await advance(5000);
    expect(fetch).toHaveBeenCalledTimes(4);
    frame.unmount();
    await advance(20_000);
    expect(fetch).toHaveBeenCalledTimes(4);
  });
});
