import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

const connection = vi.hoisted(() => ({ mode: "sidecar" }));
vi.mock("../../bridge/base.ts", async (original) => ({
  ...(await original<typeof import("../../bridge/base.ts")>()),
  resolveBridgeConnection: async () => ({
    mode: connection.mode,
    apiBase: "http://localhost:5102",
  }),
}));

import { useAiStore } from "../store/useAiStore.ts";
import {
  closeEndsBackgroundRun,
  closeEndsBackgroundRunNow,
  useBackgroundDetached,
} from "./bridgeLifetime.ts";

const RUN = { runId: "r1", threadId: "t1", messageId: "m1" };

describe("closeEndsBackgroundRun", () => {
  it.each([
    ["no run, own Bridge", false, "sidecar", false],
    ["a run on the program's own Bridge", true, "sidecar", true],
    ["a run on a service Bridge", true, "service", false],
  ])("%s: %s", async (_name, running, mode, ends) => {
    connection.mode = mode;
    useAiStore.setState({
      backgroundRun: running ? RUN : null,
    });
    await expect(closeEndsBackgroundRun()).resolves.toBe(ends);
    // Answered at once too, once the host has told the mode.
    expect(closeEndsBackgroundRunNow()).toBe(ends);
  });

  it("answered at once before the host told the mode: a run counts as on the own Bridge", async () => {
    vi.resetModules();
    const fresh = await import("./bridgeLifetime.ts");
    const { useAiStore: store } = await import("../store/useAiStore.ts");
    connection.mode = "service";
    store.setState({ backgroundRun: null });
    expect(fresh.closeEndsBackgroundRunNow()).toBe(false);
    store.setState({ backgroundRun: RUN });
    expect(fresh.closeEndsBackgroundRunNow()).toBe(true);
    // The mode asked meanwhile then decides.
    await vi.waitFor(() => expect(fresh.closeEndsBackgroundRunNow()).toBe(false));
  });
});

describe("useBackgroundDetached", () => {
  it.each([
    ["service", true],
    ["sidecar", false],
  ])("on a %s Bridge: %s", async (mode, detached) => {
    connection.mode = mode;
    const { result } = renderHook(() => useBackgroundDetached());
    expect(result.current).toBe(false);
    await waitFor(() => expect(result.current).toBe(detached));
  });
});
