import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "../host/fakeShell.ts";
import { invalidateBridgeBase, resolveBridgeBase } from "./base.ts";

beforeEach(() => {
  invalidateBridgeBase();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

describe("resolveBridgeBase", () => {
  it("asks the host once for three callers on a fresh page, then uses the cache", async () => {
    let answer: (value: unknown) => void = () => undefined;
    const fake = installFakeShell({
      commands: { get_bridge_connection: () => new Promise((resolve) => (answer = resolve)) },
    });
    const callers = Promise.all([resolveBridgeBase(), resolveBridgeBase(), resolveBridgeBase()]);
    answer({ mode: "sidecar", apiBase: "http://127.0.0.1:49152" });
    expect(await callers).toEqual(Array(3).fill("http://127.0.0.1:49152"));
    expect(await resolveBridgeBase()).toBe("http://127.0.0.1:49152");
    expect(fake.invoke).toHaveBeenCalledTimes(1);
    expect(fake.invoke).toHaveBeenCalledWith("get_bridge_connection");
  });

  it.each([
    ["an empty apiBase", () => ({ mode: "service", apiBase: "" })],
    ["no apiBase", () => ({ mode: "service" })],
    ["null", () => null],
    [
      "a rejection",
      () => {
        throw "not ready";
      },
    ],
  ])("falls back to http://localhost:5102 for %s and keeps it", async (_name, answer) => {
    const fake = installFakeShell({ commands: { get_bridge_connection: answer } });
    expect(await resolveBridgeBase()).toBe("http://localhost:5102");
    expect(await resolveBridgeBase()).toBe("http://localhost:5102");
    expect(fake.invoke).toHaveBeenCalledTimes(1);
  });

  it("falls back to NEXT_PUBLIC_BRIDGE_URL when the page environment sets it", async () => {
    vi.stubEnv("NEXT_PUBLIC_BRIDGE_URL", "http://localhost:6000");
    expect(await resolveBridgeBase()).toBe("http://localhost:6000");
    invalidateBridgeBase();
    vi.stubEnv("NEXT_PUBLIC_BRIDGE_URL", "");
    expect(await resolveBridgeBase()).toBe("http://localhost:5102");
  });

  it("asks the host again after a network failure is reported", async () => {
    let connection: unknown = null;
    const fake = installFakeShell({ commands: { get_bridge_connection: () => connection } });
    expect(await resolveBridgeBase()).toBe("http://localhost:5102");

    connection = { mode: "sidecar", apiBase: "http://127.0.0.1:50001" };
    invalidateBridgeBase();
    expect(await resolveBridgeBase()).toBe("http://127.0.0.1:50001");
    expect(fake.invoke).toHaveBeenCalledTimes(2);
  });

  it("does not let a request started before the failure refill the cache", async () => {
    const answers: Array<(value: unknown) => void> = [];
    const fake = installFakeShell({
      commands: { get_bridge_connection: () => new Promise((resolve) => answers.push(resolve)) },
    });
    const stale = resolveBridgeBase();
    invalidateBridgeBase();
    const fresh = resolveBridgeBase();
    answers[0]({ mode: "sidecar", apiBase: "http://127.0.0.1:1111" });
    answers[1]({ mode: "sidecar", apiBase: "http://127.0.0.1:2222" });
    expect([await stale, await fresh]).toEqual(["http://127.0.0.1:1111", "http://127.0.0.1:2222"]);
    expect(await resolveBridgeBase()).toBe("http://127.0.0.1:2222");
    expect(fake.invoke).toHaveBeenCalledTimes(2);
  });
});
