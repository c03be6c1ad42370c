import { afterEach, describe, expect, it, vi } from "vitest";
import { afterNextFrame, createPacer, NO_FRAME_MS, SLICE_MS } from "./pace.ts";

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("the stream reader's pause", () => {
  it("waits for the next frame to be painted, or goes on where no frame comes", async () => {
    vi.useFakeTimers();
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (run: FrameRequestCallback) => frames.push(run));
    let resumed = false;
    void afterNextFrame().then(() => (resumed = true));
    await vi.advanceTimersByTimeAsync(NO_FRAME_MS - 1);
    expect(resumed).toBe(false);
    frames.shift()?.(0);
    // Not inside the frame's callback: only after it.
    await Promise.resolve();
    expect(resumed).toBe(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(resumed).toBe(true);

    resumed = false;
    void afterNextFrame().then(() => (resumed = true));
    await vi.advanceTimersByTimeAsync(NO_FRAME_MS);
    expect(resumed).toBe(true);
  });

  it("pauses only once a slice of work has been used up", async () => {
    let clock = 0;
    const turn = vi.fn(() => Promise.resolve());
    const pace = createPacer(() => clock, turn);
    clock = SLICE_MS - 1;
    await pace();
    expect(turn).not.toHaveBeenCalled();
    clock = SLICE_MS;
    await pace();
    await pace();
    expect(turn).toHaveBeenCalledTimes(1);
  });
});
