import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { BridgeResult } from "./envelope.ts";
import { useBridgeCall } from "./useBridgeCall.ts";

type Call = () => Promise<BridgeResult<string>>;

// A call whose answers are settled by the test, in any order.
function controlledCall() {
  const settle: Array<(result: BridgeResult<string>) => void> = [];
  const call: Call = () => new Promise((resolve) => settle.push(resolve));
  return { call, settle };
}

const failure = (code: string): BridgeResult<string> => ({
  success: false,
  error: { code, message: code },
});

describe("useBridgeCall", () => {
  it("clears the error when a refetch starts and keeps old data beside a later error", async () => {
    const { call, settle } = controlledCall();
    const { result } = renderHook(() => useBridgeCall(call));
    expect(result.current).toMatchObject({ data: null, loading: true, error: null });

    await act(async () => settle[0](failure("DOWN")));
    expect(result.current).toMatchObject({ data: null, loading: false, error: { code: "DOWN" } });

    let refetched: Promise<void> = Promise.resolve();
    act(() => {
      refetched = result.current.refetch();
    });
    expect(result.current).toMatchObject({ data: null, loading: true, error: null });
    await act(async () => {
      settle[1]({ success: true, data: "v1" });
      await refetched;
    });
    expect(result.current).toMatchObject({ data: "v1", loading: false, error: null });

    act(() => void result.current.refetch());
    await act(async () => settle[2](failure("LATER")));
    expect(result.current).toMatchObject({ data: "v1", loading: false, error: { code: "LATER" } });
  });

  it("publishes only the latest run, also when an older one answers last", async () => {
    const first = controlledCall();
    const second = controlledCall();
    const { result, rerender } = renderHook(({ call }) => useBridgeCall(call), {
      initialProps: { call: first.call },
    });
    rerender({ call: second.call });
    await act(async () => second.settle[0]({ success: true, data: "new" }));
    await act(async () => first.settle[0]({ success: true, data: "old" }));
    expect(result.current).toMatchObject({ data: "new", loading: false });
  });

  it.each<[string, Call, object]>([
    [
      "a throwing call",
      async () => {
        throw new Error("boom");
      },
      { code: "UNEXPECTED_ERROR", message: "Bridge request failed unexpectedly" },
    ],
    [
      "a failure without an error",
      async () => ({ success: false }),
      { code: "UNKNOWN_ERROR", message: "Bridge request failed" },
    ],
  ])("turns %s into a fixed error", async (_name, call, error) => {
    const { result } = renderHook(() => useBridgeCall(call));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.error).toEqual(error);
  });

  it("sets data to null for a success without data", async () => {
    const call: Call = async () => ({ success: true });
    const { result } = renderHook(() => useBridgeCall(call));
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current).toMatchObject({ data: null, error: null });
  });
});
